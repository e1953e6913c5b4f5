#!/usr/bin/env bash
# Times --recursive over a tree of 10,000 directories of 10 files (100 x 100, made by
# make_bench_files with streams) against `tree -H . -s` over the same tree, and a repeated run over the unchanged
# tree against bench/limit.c listing and stating it (limit --tree), and the runs that write afresh
# against limit writing as many files of the pages' sizes as durably (limit --tree-write); then, under taskset -c 0, a
# default run over one directory of 100,000 files against limit. Every command runs in each round,
# the rounds each in their own shuffled order; a run that writes its pages afresh has them removed
# before it, untimed. With --playlist the streams are read with no cache, and with a warm one of
# the bench's own. Medians and their ratios.
#   bench/tree.sh     ROUNDS=5 by default; BENCH_DATA=build/bench-data
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml limit make_bench_files timeit
cli=$build/src/cli/mp3tohtml
limit=$build/bench/limit
maker=$build/bench/make_bench_files
rounds=${ROUNDS:-5}
data=${BENCH_DATA:-$here/build/bench-data}
export SOURCE_DATE_EPOCH=1700000000

tree_dir=$data/tree-10000x10-streams  # MP3s of whole frames: TagLib finds a stream in each
if [ ! -d "$tree_dir" ]; then
  mkdir -p "$tree_dir.tmp"
  for a in $(seq -w 0 99); do
    for b in $(seq -w 0 99); do
      mkdir -p "$tree_dir.tmp/artist$a/album$b"
      "$maker" "$tree_dir.tmp/artist$a/album$b" 10 streams >/dev/null
    done
  done
  mv "$tree_dir.tmp" "$tree_dir"
fi
flat_dir=$data/dir-100000
if [ ! -d "$flat_dir" ]; then
  mkdir -p "$flat_dir.tmp"
  "$maker" "$flat_dir.tmp" 100000 >/dev/null
  mv "$flat_dir.tmp" "$flat_dir"
fi
tree_out=$data/tree-10000x10.html

remove_pages() { find "$tree_dir" \( -name index.html -o -name index.m3u \) -delete; }
command_of() {
  case $1 in
    tree) echo tree -H . -s -o "$tree_out" "$tree_dir" ;;
    fresh | unchanged) echo "$cli" --recursive "$tree_dir" ;;
    fresh-playlist) echo "$cli" --recursive --playlist --no-cache "$tree_dir" ;;
    fresh-playlist-warm) echo "$cli" --recursive --playlist --cache "$data/tree-facts.sqlite3" "$tree_dir" ;;
    limit-tree) echo "$limit" --tree "$tree_dir" ;;
    limit-write) echo "$limit" --tree-write 1 "$tree_dir" ;;
    limit-write-playlist) echo "$limit" --tree-write 2 "$tree_dir" ;;
    one-core) echo taskset -c 0 "$cli" "$flat_dir" ;;
    limit-one-core) echo taskset -c 0 "$limit" "$flat_dir" ;;
  esac
}
# Whatever a command needs before it, untimed.
prepare() {
  case $1 in
    fresh | fresh-playlist | fresh-playlist-warm | limit-write | limit-write-playlist) remove_pages ;;
    unchanged)
      remove_pages
      "$cli" --recursive "$tree_dir" >/dev/null
      touch "$data/unchanged.mark"
      ;;
  esac
}
# A repeated run writes nothing: no page is newer than the mark made after the run before it.
check() {
  if [ "$1" = unchanged ] && [ -n "$(find "$tree_dir" -name index.html -newer "$data/unchanged.mark" -print -quit)" ]; then
    echo "the unchanged run wrote a page" >&2
    exit 1
  fi
}

runs=(tree fresh fresh-playlist fresh-playlist-warm limit-write limit-write-playlist unchanged limit-tree one-core
  limit-one-core)
declare -A times
for run in "${runs[@]}"; do # one untimed warm-up each
  prepare "$run"
  $(command_of "$run") >/dev/null
done
for ((r = 0; r < rounds; ++r)); do
  for run in $(printf '%s\n' "${runs[@]}" | shuf); do
    prepare "$run"
    sync
    start=$(date +%s%N)
    $(command_of "$run") >/dev/null
    end=$(date +%s%N)
    check "$run"
    times[$run]+="$(((end - start) / 1000)) "
  done
done

declare -A median
for run in "${runs[@]}"; do
  median[$run]=$(printf '%s\n' ${times[$run]} | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] / 1000 }')
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "$(findmnt -n -o FSTYPE -T "$tree_dir"), nproc $(nproc), $rounds rounds, medians in ms"
printf '%-58s %10s %8s\n' run "median ms" ratio
printf '%-58s %10s %8s\n' "tree -H . -s (10,000 dirs x 10 files)" "${median[tree]}" ""
printf '%-58s %10s %8s\n' "--recursive, pages written afresh" "${median[fresh]}" "$(ratio "${median[fresh]}" "${median[tree]}")"
printf '%-58s %10s %8s\n' "--recursive --playlist, written afresh, no cache" "${median[fresh-playlist]}" \
  "$(ratio "${median[fresh-playlist]}" "${median[tree]}")"
printf '%-58s %10s %8s\n' "--recursive --playlist, written afresh, warm cache" "${median[fresh-playlist-warm]}" \
  "$(ratio "${median[fresh-playlist-warm]}" "${median[tree]}")"
printf '%-58s %10s %8s\n' "limit --tree-write 1 (the pages' bytes, durable, one thread)" "${median[limit-write]}" \
  "$(ratio "${median[limit-write]}" "${median[tree]}")"
printf '%-58s %10s %8s\n' "  --recursive against it" "" "$(ratio "${median[fresh]}" "${median[limit-write]}")"
printf '%-58s %10s %8s\n' "limit --tree-write 2 (and the playlists')" "${median[limit-write-playlist]}" \
  "$(ratio "${median[limit-write-playlist]}" "${median[tree]}")"
printf '%-58s %10s %8s\n' "  --recursive --playlist, warm cache, against it" "" \
  "$(ratio "${median[fresh-playlist-warm]}" "${median[limit-write-playlist]}")"
printf '%-58s %10s %8s\n' "limit --tree (list and stat the tree)" "${median[limit-tree]}" ""
printf '%-58s %10s %8s\n' "--recursive over the unchanged tree (writes nothing)" "${median[unchanged]}" \
  "$(ratio "${median[unchanged]}" "${median[limit-tree]}")"
printf '%-58s %10s %8s\n' "taskset -c 0 limit (100,000 files)" "${median[limit-one-core]}" ""
printf '%-58s %10s %8s\n' "taskset -c 0 default run (100,000 files)" "${median[one-core]}" \
  "$(ratio "${median[one-core]}" "${median[limit-one-core]}")"
