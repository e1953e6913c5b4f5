#!/usr/bin/env bash
# The modern page against the classic one of the same directories, in one run:
#  - writing it, against a classic --accurate-info --bitrate run, which reads the same tags
#    (interleaved rounds, medians; goal: at most 1.2 x);
#  - using it in headless Chromium from disk, against the classic --id3-popup --bitrate
#    --accurate-info page: load event with the script done (goal: 1.5 x the classic page's load),
#    a filter keystroke and a sort (goals: 50 and 150 ms at 10,000 files, 300 ms a keystroke at
#    100,000), and the page's bytes per row.
#   bench/modern.sh          ROUNDS=11 (writing), LOADS=5 (loads of each page); SIZES="10000 100000";
#                            BENCH_DATA=build/bench-data
set -euo pipefail
BENCH_PACKAGES=tools/packages-test.txt . "$(dirname "$0")/build.sh" mp3tohtml make_bench_files timeit
(cd tests/browser && npm ci --ignore-scripts --no-audit --no-fund --silent)

data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-11}
sizes=${SIZES:-"10000 100000"}
cli=$build/src/cli/mp3tohtml
export SOURCE_DATE_EPOCH=1700000000
mkdir -p "$data"

echo "modern page benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $rounds rounds, $(uname -r)"
for n in $sizes; do
  dir=$data/$n
  bench_files "$dir" "$n"
  mapfile -t lines < <("$build/bench/timeit" "$rounds" \
    "$cli" --style modern -o bench-modern.html "$dir" ::: \
    "$cli" --accurate-info --bitrate -o bench-classic-stream.html "$dir")
  # Medians, and the fastest runs, which other work on the machine touches least.
  read -r modern modern_min _ <<<"${lines[0]}"
  read -r classic classic_min _ <<<"${lines[1]}"
  ratio=$(awk -v a="$modern" -v b="$classic" 'BEGIN { printf "%.2f", a / b }')
  ratio_min=$(awk -v a="$modern_min" -v b="$classic_min" 'BEGIN { printf "%.2f", a / b }')
  verdict=reached
  awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || verdict="NOT reached"
  ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
  printf '%s files: writing the modern page %s ms (fastest %s), classic --accurate-info --bitrate %s ms (%s): ' \
    "$n" "$(ms "$modern")" "$(ms "$modern_min")" "$(ms "$classic")" "$(ms "$classic_min")"
  printf '%s x, fastest %s x (<= 1.2) %s\n' "$ratio" "$ratio_min" "$verdict"
  "$cli" --id3-popup --bitrate --accurate-info -o bench-classic.html "$dir" >/dev/null
  node bench/modern_page.mjs "$dir/bench-classic.html" "$dir/bench-modern.html" "$n" "${LOADS:-5}"
done
