#!/usr/bin/env bash
# Times the cache of stream facts on a directory of 100,000 files whose MP3s hold real frames
# (make_bench_files ... streams): every stream read with no cache, into an empty cache (cold) and
# from a full one (warm), for the classic page's stream options and for the modern page, against a
# classic default run over the same files, which reads no stream; and the warm run over a directory
# as large whose files are all such MP3s (mp3-streams), against a classic run over that. Prints the
# table and the goal.
#   bench/cache.sh          ROUNDS=7; FILES=100000; BENCH_DATA=build/bench-data
# The rounds are interleaved (see timeit.c); the cold runs remove the cache first, in a shell that
# the other runs start too, so that all pay the same start.
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml make_bench_files timeit

data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-7}
n=${FILES:-100000}
cli=$build/src/cli/mp3tohtml
timeit=$build/bench/timeit
export SOURCE_DATE_EPOCH=1700000000

mkdir -p "$data"
dir=$data/streams-$n
mp3s=$data/mp3-streams-$n
bench_files "$dir" "$n" streams
bench_files "$mp3s" "$n" mp3-streams
caches=$(mktemp -d)
trap 'rm -rf "$caches"' EXIT
streams=(--accurate-info --bitrate --id3-popup)
# Filled once; timeit's untimed first runs would fill them too.
"$cli" "${streams[@]}" --cache "$caches/warm.sqlite3" "$dir" >/dev/null
"$cli" --playlist --cache "$caches/playlist-warm.sqlite3" "$dir" >/dev/null
"$cli" --style modern --cache "$caches/modern-warm.sqlite3" "$dir" >/dev/null
"$cli" "${streams[@]}" --cache "$caches/mp3s-warm.sqlite3" "$mp3s" >/dev/null

echo "mp3tohtml cache benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $rounds rounds, $n files, $(uname -r)"
echo
# Name, label, options; the cold runs start from no cache file, the warm ones from one filled above.
runs=(classic readings none cold warm playlist-none playlist-warm modern-none modern-cold modern-warm mp3s-classic
  mp3s-warm)
declare -A label options
label[classic]="classic defaults (no file opened)"; options[classic]=""
label[readings]="--bitrate --id3-popup (no stream)"; options[readings]="--bitrate --id3-popup"
label[none]="streams, --no-cache"; options[none]="${streams[*]} --no-cache"
label[cold]="streams, cold cache"; options[cold]="${streams[*]} --cache $caches/cold.sqlite3"
label[warm]="streams, warm cache"; options[warm]="${streams[*]} --cache $caches/warm.sqlite3"
label[playlist-none]="--playlist, --no-cache"; options[playlist-none]="--playlist --no-cache"
label[playlist-warm]="--playlist, warm cache"; options[playlist-warm]="--playlist --cache $caches/playlist-warm.sqlite3"
label[modern-none]="modern, --no-cache"; options[modern-none]="--style modern --no-cache"
label[modern-cold]="modern, cold cache"; options[modern-cold]="--style modern --cache $caches/modern-cold.sqlite3"
label[modern-warm]="modern, warm cache"; options[modern-warm]="--style modern --cache $caches/modern-warm.sqlite3"
label[mp3s-classic]="all MP3s: classic defaults"; options[mp3s-classic]=""
label[mp3s-warm]="all MP3s: streams, warm cache"; options[mp3s-warm]="${streams[*]} --cache $caches/mp3s-warm.sqlite3"
declare -A over
for r in "${runs[@]}"; do over[$r]=$dir; done
over[mp3s-classic]=$mp3s
over[mp3s-warm]=$mp3s
commands=()
for r in "${runs[@]}"; do
  [ ${#commands[@]} -gt 0 ] && commands+=(:::)
  # Every run in the same shell, the cold ones removing their cache first (the paths hold no space).
  # shellcheck disable=SC2206
  removed=$caches/nothing-$r
  case $r in *cold) removed=$caches/$r.sqlite3 ;; esac
  commands+=(sh -c 'rm -f "$1"*; shift; exec "$@"' sh "$removed" "$cli" ${options[$r]} "${over[$r]}")
done
# shellcheck disable=SC2016
mapfile -t lines < <("$timeit" "$rounds" "${commands[@]}")
declare -A median peak
for i in "${!runs[@]}"; do
  median[${runs[$i]}]=$(cut -d' ' -f1 <<<"${lines[$i]}")
  peak[${runs[$i]}]=$(cut -d' ' -f3 <<<"${lines[$i]}")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
printf '%-36s %10s %11s %12s\n' run "median ms" "/ classic" "peak RSS KB"
for r in "${runs[@]}"; do
  printf '%-36s %10s %11s %12s\n' "${label[$r]}" "$(ms "${median[$r]}")" "$(ratio "${median[$r]}" "${median[classic]}")" \
    "${peak[$r]}"
done
printf 'cache file: %s bytes for %s files\n' "$(stat -c %s "$caches/warm.sqlite3")" "$n"
echo

verdict() { if awk "BEGIN { exit !($1) }"; then echo reached; else echo "NOT reached"; fi; }
shown() { printf '  %-72s %s\n' "$1" "$2"; }
r=$(ratio "${median[warm]}" "${median[classic]}")
shown "warm --accurate-info run: $r x a classic default run (<= 1.5)" "$(verdict "$r <= 1.5")"
shown "  the same against the same classic readings: $(ratio "${median[warm]}" "${median[readings]}") x (shown)" "-"
shown "warm --playlist run: $(ratio "${median[playlist-warm]}" "${median[classic]}") x a classic default run (shown)" "-"
shown "warm modern page: $(ratio "${median[modern-warm]}" "${median[classic]}") x a classic default run (shown)" "-"
shown "all MP3s, warm --accurate-info run: $(ratio "${median[mp3s-warm]}" "${median[mp3s-classic]}") x a classic run over them (shown)" "-"
