#!/usr/bin/env bash
# The collection shapes where a run's fixed costs show, timed for this tree's command line and for
# the one of git revision BASE (built in build/bench-REV) in the same rounds, against the
# yardsticks: 100 directories of 1,000 files unchanged (against limit --tree) and written afresh
# (limit --tree-write 1); one directory of 1,000 files with the defaults (tree -H, limit
# --same-syncs) and every classic option (limit --same-syncs --all); 10,000 directories of 10
# files with --playlist and a warm cache, and without --playlist (tree -H); then the peak RSS of a
# run over 100,000 files that reads its streams through a warm cache against --no-cache.
# Every command runs once in each round, the rounds each in their own shuffled order; a run that
# writes afresh has its pages removed before it, untimed. Prints medians with their interquartile
# range, and each ratio as the median (and IQR) of the ratios paired round by round; the load
# average is read after every round.
#   bench/shapes.sh     BASE=b57940c ROUNDS=9 BENCH_DATA=build/bench-data
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml limit make_bench_files
build_revision "${BASE:-b57940c}"
base_cli=$here/build/bench-$revision/src/cli/mp3tohtml
cli=$build/src/cli/mp3tohtml
limit=$build/bench/limit
rounds=${ROUNDS:-9}
data=${BENCH_DATA:-$here/build/bench-data}
export SOURCE_DATE_EPOCH=1700000000

# The names bench/tree.sh and bench/cache.sh give the same directories.
wide=$data/tree-100x1000
small=$data/dir-1000
deep=$data/tree-10000x10-streams
flat=$data/streams-100000
bench_tree "$wide" 100 1000
bench_tree "$small" 0 1000
bench_tree "$deep" 10000 10 streams
bench_tree "$flat" 0 100000 streams
caches=$(mktemp -d)
trap 'rm -rf "$caches"' EXIT
out=$data/shapes.html

command_of() {
  local which=${1##*@} run=${1%@*} program
  program=$([ "$which" = base ] && echo "$base_cli" || echo "$cli")
  case $run in
    wide-unchanged | wide-fresh) echo "$program" --recursive "$wide" ;;
    wide-limit-tree) echo "$limit" --tree "$wide" ;;
    wide-limit-write) echo "$limit" --tree-write 1 "$wide" ;;
    small-defaults) echo "$program" "$small" ;;
    small-all) echo "$program" --id3-popup --bitrate "$small" ;;
    small-tree) echo tree -H . -s -o "$out" "$small" ;;
    small-limit) echo "$limit" --same-syncs "$small" ;;
    small-limit-all) echo "$limit" --same-syncs --all "$small" ;;
    deep-playlist) echo "$program" --recursive --playlist --cache "$caches/deep-$which.sqlite3" "$deep" ;;
    deep-recursive) echo "$program" --recursive "$deep" ;;
    deep-tree) echo tree -H . -s -o "$out" "$deep" ;;
  esac
}
remove_pages() { find "$1" \( -name index.html -o -name index.m3u \) -delete; }
prepare() {
  case ${1%@*} in
    wide-fresh | wide-limit-write) remove_pages "$wide" ;;
    wide-unchanged) remove_pages "$wide" && $(command_of "$1") >/dev/null 2>&1 ;;
    small-*) remove_pages "$small" ;;
    deep-*) remove_pages "$deep" ;;
  esac
}

runs=(wide-unchanged@base wide-unchanged@now wide-limit-tree wide-fresh@base wide-fresh@now wide-limit-write
  small-defaults@base small-defaults@now small-all@base small-all@now small-tree small-limit small-limit-all
  deep-playlist@base deep-playlist@now deep-recursive@base deep-recursive@now deep-tree)
times=$(mktemp)
for run in "${runs[@]}"; do # untimed: warms the caches of the file system and the stream caches
  prepare "$run"
  $(command_of "$run") >/dev/null 2>&1
done
loads=()
for ((r = 0; r < rounds; ++r)); do
  for run in $(printf '%s\n' "${runs[@]}" | shuf); do
    prepare "$run"
    sync
    start=$(date +%s%N)
    $(command_of "$run") >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$r $run $(((end - start) / 1000))" >>"$times"
  done
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
done

summary() { # summary RUN: median ms (IQR ms)
  awk -v run="$1" '$2 == run { print $3 / 1000 }' "$times" | sort -g |
    awk '{ a[NR] = $1 } END { printf "%.1f (%.1f-%.1f)", a[int((NR + 1) / 2)], a[int((NR + 3) / 4)], a[int((3 * NR + 3) / 4)] }'
}
paired() { # paired RUN REFERENCE: the median ratio of the rounds (IQR)
  awk -v run="$1" -v ref="$2" '$2 == run { t[$1] = $3 } $2 == ref { u[$1] = $3 } END { for (r in t) print t[r] / u[r] }' \
    "$times" | sort -g |
    awk '{ a[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", a[int((NR + 1) / 2)], a[int((NR + 3) / 4)], a[int((3 * NR + 3) / 4)] }'
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(findmnt -n -o FSTYPE -T "$data"), nproc $(nproc), $rounds rounds;" \
  "now: this tree, base: $revision; load average after each round: ${loads[*]}"
printf '%-44s %-22s %-22s %-22s\n' run "median ms (IQR)" "/ yardstick (IQR)" "/ base (IQR)"
line() { # line RUN LABEL YARDSTICK
  printf '%-44s %-22s %-22s %-22s\n' "$2 base" "$(summary "$1@base")" "$(paired "$1@base" "$3")" ""
  printf '%-44s %-22s %-22s %-22s\n' "$2 now" "$(summary "$1@now")" "$(paired "$1@now" "$3")" \
    "$(paired "$1@now" "$1@base")"
}
yardstick() { printf '%-44s %-22s\n' "$2" "$(summary "$1")"; }
yardstick wide-limit-tree "100x1,000: limit --tree"
line wide-unchanged "100x1,000 unchanged" wide-limit-tree
yardstick wide-limit-write "100x1,000: limit --tree-write 1"
line wide-fresh "100x1,000 fresh" wide-limit-write
yardstick small-tree "1,000: tree -H . -s"
yardstick small-limit "1,000: limit --same-syncs"
yardstick small-limit-all "1,000: limit --same-syncs --all"
line small-defaults "1,000 defaults, / tree" small-tree
printf '%-44s %-22s %-22s\n' "1,000 defaults now, / limit --same-syncs" "" "$(paired small-defaults@now small-limit)"
printf '%-44s %-22s %-22s\n' "1,000 defaults base, / limit --same-syncs" "" "$(paired small-defaults@base small-limit)"
line small-all "1,000 every classic option, / limit --all" small-limit-all
yardstick deep-tree "10,000x10: tree -H . -s"
line deep-playlist "10,000x10 --playlist, warm cache" deep-tree
line deep-recursive "10,000x10 --recursive" deep-tree

# Peak RSS, the median of five runs each.
rss() { # rss PROGRAM OPTIONS...: median peak RSS in KB
  for ((i = 0; i < 5; ++i)); do /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 3p
}
streams=(--accurate-info --bitrate --id3-popup)
for which in base now; do
  program=$([ "$which" = base ] && echo "$base_cli" || echo "$cli")
  "$program" "${streams[@]}" --cache "$caches/flat-$which.sqlite3" "$flat" >/dev/null 2>&1
  warm=$(rss "$program" "${streams[@]}" --cache "$caches/flat-$which.sqlite3" "$flat")
  none=$(rss "$program" "${streams[@]}" --no-cache "$flat")
  echo "100,000 files ${streams[*]}, peak RSS $which: warm cache $warm KB, --no-cache $none KB," \
    "$(awk -v a="$warm" -v b="$none" 'BEGIN { printf "%.2f", a / b }') x"
done
rm -f "$times"
