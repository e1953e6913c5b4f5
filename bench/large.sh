#!/usr/bin/env bash
# A modern page of 100,000 rows, as an earlier revision writes it (every row markup) and as this
# tree writes it (the rows drawn from data above 5,000): writing it (interleaved rounds, medians;
# goal: at most 1.3 x), and in headless Chromium and Firefox from disk (bench/large_page.mjs) the
# time until the filter answers (goal: 2 s), a sort by size (goal: 300 ms), the renderer's resident
# memory, and bytes and nodes a row; then the same page's bytes and nodes at 5,000 rows.
#   bench/large.sh        BASE=REVISION (default: the last commit before the drawn rows), ROUNDS=11,
#                         LOADS=3; BENCH_DATA=build/bench-data
set -euo pipefail
BENCH_PACKAGES=tools/packages-test.txt . "$(dirname "$0")/build.sh" mp3tohtml make_bench_files timeit
(cd tests/browser && npm ci --ignore-scripts --no-audit --no-fund --silent)

build_revision "${BASE:-d61e3fb}"
before=$here/build/bench-$revision/src/cli/mp3tohtml
cli=$build/src/cli/mp3tohtml
data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-11}
export SOURCE_DATE_EPOCH=1700000000
mkdir -p "$data"

echo "large page benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $rounds rounds, before: $revision"
for n in 100000 5000; do
  dir=$data/$n
  bench_files "$dir" "$n"
  mapfile -t lines < <("$build/bench/timeit" "$rounds" \
    "$cli" --style modern -o bench-large-now.html "$dir" ::: \
    "$before" --style modern -o bench-large-before.html "$dir")
  read -r now now_min _ <<<"${lines[0]}"
  read -r then then_min _ <<<"${lines[1]}"
  ratio=$(awk -v a="$now" -v b="$then" 'BEGIN { printf "%.2f", a / b }')
  verdict=reached
  awk -v r="$ratio" 'BEGIN { exit !(r <= 1.3) }' || verdict="NOT reached"
  ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
  printf '%s files: writing %s ms (fastest %s) now, %s ms (%s) before: %s x (<= 1.3) %s\n' \
    "$n" "$(ms "$now")" "$(ms "$now_min")" "$(ms "$then")" "$(ms "$then_min")" "$ratio" "$verdict"
  rows=$(grep -c '^<tr><td class="c-play"' "$dir/bench-large-now.html")
  if [ "$n" = 100000 ]; then
    node bench/large_page.mjs "$dir/bench-large-before.html" "$dir/bench-large-now.html" "$rows" "${LOADS:-3}"
  else
    ENGINES=chromium node bench/large_page.mjs "$dir/bench-large-before.html" "$dir/bench-large-now.html" "$rows" 1
  fi
done
