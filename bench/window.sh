#!/usr/bin/env bash
# Times "Auto HTML" in the main window (offscreen) against the command line on the same directory
# of 30,000 files, in interleaved rounds, and checks the goal: the window within 1.5 x the
# command line's time.
#   bench/window.sh          ROUNDS=11 by default; FILES=30000; BENCH_DATA=build/bench-data
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
tools/ensure-packages.sh $(grep -hv '^#' tools/packages-build.txt tools/packages-bench.txt)

build=$here/build/bench-window
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_BENCH=ON -DMP3TOHTML_TESTS=OFF >/dev/null
cmake --build "$build" --target mp3tohtml make_bench_files window_auto_html >/dev/null

rounds=${ROUNDS:-11}
files=${FILES:-30000}
dir=${BENCH_DATA:-$here/build/bench-data}/window-$files
if [ ! -d "$dir" ]; then
  echo "making $files files in $dir"
  mkdir -p "$dir"
  "$build/bench/make_bench_files" "$dir" "$files" >/dev/null
fi

read -r window cli ratio < <(QT_QPA_PLATFORM=offscreen "$build/bench/window_auto_html" "$dir" \
  "$build/src/cli/mp3tohtml" "$rounds" 2>/dev/null)
verdict=reached
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }' || verdict="NOT reached"
echo "$files files, $rounds interleaved rounds, medians: Auto HTML in the window $window ms," \
  "the command line $cli ms"
printf '  %-72s %s\n' "the window within 1.5 x the command line: $ratio x" "$verdict"
