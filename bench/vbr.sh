#!/usr/bin/env bash
# Times the modern page over 1,000 VBR files without a Xing header (lame -t, counted frame by
# frame) against the same files with one (followed), each from an empty cache of stream facts
# (cold) and from a full one (warm), and, with AGAINST=REV, the same runs of that revision's
# program over the same files. Prints the medians, the paired ratios (round by round) and the goal:
# a warm run over header-less files costs at most 1.05 x one over the same files with a header,
# and at most 1.05 x the revision's warm run over them.
#   bench/vbr.sh            ROUNDS=11; FILES=1000; SECONDS_EACH=40; BENCH_DATA=build/bench-data
#   AGAINST=REV             the revision to compare with (built in build/bench-REV)
# The rounds are interleaved (see timeit.c); the cold runs remove their cache first, in a shell
# that the other runs start too, so that all pay the same start.
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml timeit

data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-11}
n=${FILES:-1000}
seconds=${SECONDS_EACH:-40}
cli=$build/src/cli/mp3tohtml
timeit=$build/bench/timeit
export SOURCE_DATE_EPOCH=1700000000

baseline=
if [ -n "${AGAINST:-}" ]; then
  build_revision "$AGAINST"
  id=$revision
  baseline=$here/build/bench-$id/src/cli/mp3tohtml
fi

# The two directories: one pink-noise song that comes and goes (its frames vary from 32 to 320
# kbit/s), encoded once each way and copied n times; at 40 s each is well past the 256 KiB below
# which even a file with a header is counted.
made() {  # made DIR LAME_OPTIONS...
  local dir=$1 stamp=$1.stamp
  shift
  local want="$n $seconds $*"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return; fi
  rm -rf "$dir" && mkdir -p "$dir"
  echo "making $n files in $dir" >&2
  ffmpeg -v error -f lavfi -i "anoisesrc=d=$seconds:c=pink:r=44100:a=0.6:seed=5,volume='if(lt(mod(t\\,3)\\,1.5)\\,1\\,0.02)':eval=frame" \
    -ac 2 "$dir/.source.wav"
  lame --quiet "$@" "$dir/.source.wav" "$dir/.song.mp3"
  for i in $(seq -w 1 "$n"); do cp "$dir/.song.mp3" "$dir/song $i.mp3"; done
  rm "$dir/.source.wav" "$dir/.song.mp3"
  echo "$want" >"$stamp"
  sleep 2  # the cache trusts only stamps 2 s old
}
mkdir -p "$data"
headerless=$data/vbr-headerless-$n
xing=$data/vbr-xing-$n
made "$headerless" -V 2 -t
made "$xing" -V 2

caches=$(mktemp -d)
trap 'rm -rf "$caches"' EXIT
runs=(headerless-warm xing-warm headerless-cold xing-cold)
declare -A label program over cache
label[headerless-warm]="no Xing header, warm cache"
label[xing-warm]="Xing header, warm cache"
label[headerless-cold]="no Xing header, cold cache"
label[xing-cold]="Xing header, cold cache"
for r in "${runs[@]}"; do program[$r]=$cli; done
over[headerless-warm]=$headerless; over[headerless-cold]=$headerless
over[xing-warm]=$xing; over[xing-cold]=$xing
if [ -n "$baseline" ]; then
  for r in headerless-warm xing-warm headerless-cold xing-cold; do
    runs+=("$r-before")
    label[$r-before]="${label[$r]}, $id"
    program[$r-before]=$baseline
    over[$r-before]=${over[$r]}
  done
fi
# The warm caches filled once; timeit's untimed first runs would fill them too.
for r in "${runs[@]}"; do
  case $r in *warm*) "${program[$r]}" --style modern --cache "$caches/$r.sqlite3" "${over[$r]}" >/dev/null 2>&1 ;; esac
done

echo "mp3tohtml VBR benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $rounds rounds, $n files of $seconds s, $(uname -r)"
echo
commands=()
for r in "${runs[@]}"; do
  [ ${#commands[@]} -gt 0 ] && commands+=(:::)
  removed=$caches/nothing-$r
  case $r in *cold*) removed=$caches/$r.sqlite3 ;; esac
  commands+=(sh -c 'rm -f "$1"*; shift; exec "$@" 2>/dev/null' sh "$removed" "${program[$r]}" --style modern
    --cache "$caches/$r.sqlite3" "${over[$r]}")
done
mapfile -t lines < <(TIMEIT_ROUNDS=$caches/rounds "$timeit" "$rounds" "${commands[@]}")
declare -A median column
for i in "${!runs[@]}"; do
  median[${runs[$i]}]=$(cut -d' ' -f1 <<<"${lines[$i]}")
  column[${runs[$i]}]=$((i + 1))
done

ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
# The median and the interquartile range of the ratio a / b, round by round.
paired() {
  awk -v a="${column[$1]}" -v b="${column[$2]}" '{ printf "%.6f\n", $a / $b }' "$caches/rounds" | sort -g |
    awk '{ r[NR] = $1 } END { printf "%.3f (IQR %.3f-%.3f)", r[int((NR + 1) / 2)], r[int((NR + 3) / 4)], r[int((3 * NR + 1) / 4)] }'
}
printf '%-48s %10s\n' run "median ms"
for r in "${runs[@]}"; do printf '%-48s %10s\n' "${label[$r]}" "$(ms "${median[$r]}")"; done
echo

ratio_of() { paired "$1" "$2" | cut -d' ' -f1; }
verdict() { if awk "BEGIN { exit !($1 <= 1.05) }"; then echo reached; else echo "NOT reached"; fi; }
r=$(ratio_of headerless-warm xing-warm)
printf '  %-66s %s\n' "warm, no header / header: $(paired headerless-warm xing-warm) (<= 1.05)" "$(verdict "$r")"
printf '  %-66s %s\n' "cold, no header / header: $(paired headerless-cold xing-cold) (shown)" "-"
printf '  %-66s %s\n' "no header, cold / warm: $(paired headerless-cold headerless-warm) (shown)" "-"
if [ -n "$baseline" ]; then
  r=$(ratio_of headerless-warm headerless-warm-before)
  printf '  %-66s %s\n' "warm, no header, this tree / $id: $(paired headerless-warm headerless-warm-before) (<= 1.05)" \
    "$(verdict "$r")"
  r=$(ratio_of xing-warm xing-warm-before)
  printf '  %-66s %s\n' "warm, header, this tree / $id: $(paired xing-warm xing-warm-before) (<= 1.05)" "$(verdict "$r")"
  printf '  %-66s %s\n' "cold, no header, this tree / $id: $(paired headerless-cold headerless-cold-before) (shown)" "-"
  printf '  %-66s %s\n' "cold, header, this tree / $id: $(paired xing-cold xing-cold-before) (shown)" "-"
fi
