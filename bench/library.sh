#!/usr/bin/env bash
# The library below each modern page, on the Release command line against a revision without it
# (BASE, the last one before the library block), over two trees of tagged MP3s: 1,000 folders of
# 100 under one top, and one folder of 100,000 under its top:
#  - writing the tree with --style modern --recursive, its pages removed first in the same timed
#    run for both (interleaved rounds, medians; goal: at most 1.3 x BASE);
#  - the top page's bytes, its block's bytes a track, and the sum of the tree's page sizes, both
#    revisions;
#  - --watch over the first tree: from a new file's close in a leaf folder to its row on the leaf's
#    page, median and worst of WATCH_ROUNDS, with the pages above it written in the same batch
#    (goal: at most 1 s), and the bytes the watch writes for each such change.
#   bench/library.sh     ROUNDS=5 WATCH_ROUNDS=20 BASE=08c8588~1 BENCH_DATA=build/bench-data
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml make_bench_files timeit watch_probe
cli=$build/src/cli/mp3tohtml
maker=$build/bench/make_bench_files
data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-5}
watch_rounds=${WATCH_ROUNDS:-20}
build_revision "${BASE:-08c8588~1}"
base_cli=$here/build/bench-$revision/src/cli/mp3tohtml
export SOURCE_DATE_EPOCH=1700000000
mkdir -p "$data"

wide=$data/library-1000x100
if [ ! -d "$wide" ]; then
  mkdir -p "$wide.tmp"
  for d in $(seq -w 0 999); do
    mkdir "$wide.tmp/album $d"
    "$maker" "$wide.tmp/album $d" 100 mp3-streams >/dev/null
  done
  mv "$wide.tmp" "$wide"
fi
deep=$data/library-1x100000
if [ ! -d "$deep" ]; then
  mkdir -p "$deep.tmp/all"
  "$maker" "$deep.tmp/all" 100000 mp3-streams >/dev/null
  mv "$deep.tmp" "$deep"
fi

remove_pages() { find "$1" -name index.html -delete; }
# Each run writes its pages afresh (a run leaves a page of the same bytes alone): this removes
# them first, in the timed run, alike for both revisions.
fresh=$data/library-fresh.sh
printf '#!/bin/sh\nfind "$1" -name index.html -delete\nshift\nexec "$@" 2>/dev/null\n' >"$fresh"
chmod +x "$fresh"
# The top page's block: its bytes, and its tracks.
block_of() {
  python3 -c '
import json, re, sys
page = open(sys.argv[1], "rb").read().decode()
found = re.search(r"<script type=\"application/json\" id=\"library\">(.*?)</script>", page)
print(len(found.group(0).encode()) if found else 0, len(json.loads(found.group(1))["tracks"]) if found else 0)' "$1"
}

echo "library benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $rounds rounds, base $revision," \
  "$(findmnt -n -o FSTYPE -T "$data")"
for tree in "$wide" "$deep"; do
  mapfile -t lines < <("$build/bench/timeit" "$rounds" \
    "$fresh" "$tree" "$cli" --style modern --recursive "$tree" ::: \
    "$fresh" "$tree" "$base_cli" --style modern --recursive "$tree")
  read -r now now_min now_rss <<<"${lines[0]}"
  read -r before before_min before_rss <<<"${lines[1]}"
  ratio=$(awk -v a="$now" -v b="$before" 'BEGIN { printf "%.2f", a / b }')
  verdict=reached
  awk -v r="$ratio" 'BEGIN { exit !(r <= 1.3) }' || verdict="NOT reached"
  ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
  printf '%s: --style modern --recursive %s ms (fastest %s, peak RSS %s KB), base %s ms (fastest %s, %s KB):' \
    "$(basename "$tree")" "$(ms "$now")" "$(ms "$now_min")" "$now_rss" "$(ms "$before")" "$(ms "$before_min")" \
    "$before_rss"
  printf ' %s x (<= 1.3) %s\n' "$ratio" "$verdict"

  for side in base now; do
    remove_pages "$tree"
    if [ "$side" = base ]; then "$base_cli" --style modern --recursive "$tree" >/dev/null 2>&1; else
      "$cli" --style modern --recursive "$tree" >/dev/null 2>&1
    fi
    sum=$(find "$tree" -name index.html -printf '%s\n' | awk '{ s += $1 } END { print s }')
    top=$(stat -c %s "$tree/index.html")
    read -r block tracks < <(block_of "$tree/index.html")
    per=$(awk -v b="$block" -v t="$tracks" 'BEGIN { if (t > 0) printf "%.1f", b / t; else print "-" }')
    printf '  %s: the pages %s bytes in all, the top page %s bytes, its block %s bytes, %s a track\n' \
      "$side" "$sum" "$top" "$block" "$per"
  done
done

# The watch's first pass writes 1,001 pages; then a leaf folder changes, again and again.
remove_pages "$wide"
read -r median worst bytes < <("$build/bench/watch_probe" leaf "$cli" "$wide" "album 500" 1001 "$watch_rounds" \
  --style modern --recursive 2>/dev/null)
find "$wide/album 500" -name 'latency *.mp3' -delete
verdict=reached
awk -v v="$worst" 'BEGIN { exit !(v <= 1000) }' || verdict="NOT reached"
printf '%s: --watch, a leaf folder changed %s times: close to row median %s ms, worst %s ms (<= 1000) %s;' \
  "$(basename "$wide")" "$watch_rounds" "$median" "$worst" "$verdict"
printf ' %s bytes written a change (its page and the top page)\n' "$bytes"
