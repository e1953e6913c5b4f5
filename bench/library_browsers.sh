#!/usr/bin/env bash
# The library of a large tree in the browsers: 1,000 folders of 100 tagged MP3s (100 artists of
# 10 albums, made by make_bench_files), written with --style modern --recursive; its top page,
# which carries all 100,000 tracks, from disk in headless Chromium and Firefox: the first
# keystroke under Everything below with the library's data parsed (goal: 300 ms), the next
# (50 ms), and the start of Shuffle everything below (200 ms).
#   bench/library_browsers.sh     LOADS=5 (fresh loads for each measure); BENCH_DATA=build/bench-data
set -euo pipefail
BENCH_PACKAGES=tools/packages-test.txt . "$(dirname "$0")/build.sh" mp3tohtml make_bench_files
(cd tests/browser && npm ci --ignore-scripts --no-audit --no-fund --silent)

data=${BENCH_DATA:-$here/build/bench-data}
dir=$data/library-100x10x100
export SOURCE_DATE_EPOCH=1700000000

if [ ! -d "$dir" ]; then
  echo "making 1,000 folders of 100 MP3s in $dir"
  for a in $(seq -w 0 99); do
    for b in $(seq 0 9); do
      mkdir -p "$dir.tmp/artist $a/album $b"
      # Two of the 102 are partial downloads ("_"), which no page lists.
      "$build/bench/make_bench_files" "$dir.tmp/artist $a/album $b" 102 mp3-streams >/dev/null
    done
  done
  mv "$dir.tmp" "$dir"
fi
"$build/src/cli/mp3tohtml" --style modern --recursive "$dir" >/dev/null 2>&1
tracks=$(python3 -c '
import json, re, sys
page = open(sys.argv[1], "rb").read().decode()
print(len(json.loads(re.search(r"id=\"library\">(.*?)</script>", page).group(1))["tracks"]))' "$dir/index.html")
echo "library in the browsers, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $(nproc), $(uname -r);" \
  "top page $(stat -c %s "$dir/index.html") bytes"
node bench/library_page.mjs "$dir/index.html" "$tracks" "${LOADS:-5}"
