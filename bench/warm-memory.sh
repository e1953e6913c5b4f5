#!/usr/bin/env bash
# Peak RSS and time of a run that reads a warm cache against the same run with --no-cache, over
# one directory of 100,000 files (make_bench_files streams) and a tree of 10,000 directories of 10
# such files, for this tree's command line and, when BASE names a revision, for that one's.
#   bench/warm-memory.sh     ROUNDS=7; BASE=; BENCH_DATA=build/bench-data
# Each round runs every command once, in a shuffled order, under GNU time; prints each command's
# median seconds and median peak RSS, with the load average before and after.
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml make_bench_files
rounds=${ROUNDS:-7}
data=${BENCH_DATA:-$here/build/bench-data}
export SOURCE_DATE_EPOCH=1700000000
dir=$data/streams-100000
tree=$data/tree-10000x10-streams
bench_tree "$dir" 0 100000 streams
bench_tree "$tree" 10000 10 streams
clis=(new)
declare -A cli=([new]=$build/src/cli/mp3tohtml)
if [ -n "${BASE:-}" ]; then
  build_revision "$BASE"
  clis+=(base)
  cli[base]=$here/build/bench-$revision/src/cli/mp3tohtml
fi
caches=$(mktemp -d)
trap 'rm -rf "$caches"' EXIT
streams=(--accurate-info --bitrate --id3-popup)
names=()
declare -A command
for c in "${clis[@]}"; do
  for shape in dir tree; do
    target=$dir extra=()
    [ $shape = tree ] && target=$tree extra=(--recursive)
    "${cli[$c]}" "${streams[@]}" "${extra[@]}" --cache "$caches/$c-$shape.sqlite3" "$target" >/dev/null 2>&1
    command[$c-$shape-warm]="${cli[$c]} ${streams[*]} ${extra[*]} --cache $caches/$c-$shape.sqlite3 $target"
    command[$c-$shape-none]="${cli[$c]} ${streams[*]} ${extra[*]} --no-cache $target"
    names+=("$c-$shape-warm" "$c-$shape-none")
  done
done
echo "warm cache memory, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A seconds rss
for ((r = 0; r < rounds; r++)); do
  for name in $(printf '%s\n' "${names[@]}" | shuf); do
    # shellcheck disable=SC2086
    read -r s k < <(/usr/bin/time -f '%e %M' ${command[$name]} 2>&1 >/dev/null | tail -1)
    seconds[$name]+="$s "
    rss[$name]+="$k "
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-16s %10s %14s\n' run "median s" "median RSS KB"
for name in "${names[@]}"; do
  printf '%-16s %10s %14s\n' "$name" "$(median "${seconds[$name]}")" "$(median "${rss[$name]}")"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
