#!/usr/bin/env bash
# Measures --watch on the Release command line and checks its goals:
#   latency from a file's close to its row on the page, median and worst of ROUNDS (100) files
#   written one after the other into a directory of 1,000 files, classic and modern page: each at
#   most 1 s;
#   CPU time of a watch over a tree of 100,000 files (1,000 directories of 100) while nothing
#   changes for IDLE seconds (10), from 2 s after its first pages are written: none.
#   bench/watch.sh            ROUNDS=100 IDLE=10 BENCH_DATA=build/bench-data
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml make_bench_files watch_probe
cli=$build/src/cli/mp3tohtml
probe=$build/bench/watch_probe
maker=$build/bench/make_bench_files
data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-100}
idle=${IDLE:-10}
mkdir -p "$data"

# The classic page, and the modern one, which reads every file's tags again for each page.
latency_dir=$data/watch-latency
for style in classic modern; do
  rm -rf "$latency_dir"
  mkdir -p "$latency_dir"
  "$maker" "$latency_dir" 1000 >/dev/null
  read -r "median_$style" "worst_$style" < <("$probe" latency "$cli" "$latency_dir" "$rounds" --style "$style")
done
rm -rf "$latency_dir"

tree=$data/watch-tree
if [ ! -f "$tree.stamp" ]; then
  rm -rf "$tree"
  mkdir -p "$tree"
  for d in $(seq -w 0 999); do
    mkdir "$tree/dir $d"
    "$maker" "$tree/dir $d" 100 >/dev/null
  done
  touch "$tree.stamp"
fi
idle_ms=$("$probe" idle "$cli" "$tree" 1001 "$idle")

verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { exit !(v <= goal) }' && echo reached || echo "NOT reached"; }
echo "mp3tohtml --watch, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $(uname -r)"
for style in classic modern; do
  median=median_$style worst=worst_$style
  printf '  %-72s %s\n' "$style page, close to row, $rounds files one after another: median ${!median} ms, worst ${!worst} ms (<= 1000)" \
    "$(verdict "${!worst}" 1000)"
done
printf '  %-72s %s\n' "CPU of a watch over 100,000 files in 1,001 directories, $idle s unchanged: $idle_ms ms (0)" \
  "$(verdict "$idle_ms" 0)"
