#!/usr/bin/env bash
# Times --recursive over a tree of 10,000 directories of 10 files (100 x 100, made by
# make_bench_files with streams) against `tree -H . -s` over the same tree, and a repeated run over the unchanged
# tree against bench/limit.c listing and stating it (limit --tree), and the runs that write afresh
# against limit writing as many files of the pages' sizes as durably (limit --tree-write); the
# same over a tree of 100 directories of 1,000 files; a default run and one with every classic
# option over one directory of 1,000 files against tree and against limit making the program's
# syncs (limit --same-syncs, with and without --all); then, under taskset -c 0, a
# default run over one directory of 100,000 files against limit. Every command runs in each round,
# the rounds each in their own shuffled order; a run that writes its pages afresh has them removed
# before it, untimed. With --playlist the streams are read with no cache, and with a warm one of
# the bench's own. Medians and their ratios.
#   bench/tree.sh     ROUNDS=5 by default; BENCH_DATA=build/bench-data
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml limit make_bench_files timeit
cli=$build/src/cli/mp3tohtml
limit=$build/bench/limit
rounds=${ROUNDS:-5}
data=${BENCH_DATA:-$here/build/bench-data}
export SOURCE_DATE_EPOCH=1700000000

tree_dir=$data/tree-10000x10-streams  # MP3s of whole frames: TagLib finds a stream in each
wide_dir=$data/tree-100x1000
small_dir=$data/dir-1000
flat_dir=$data/dir-100000
bench_tree "$tree_dir" 10000 10 streams
bench_tree "$wide_dir" 100 1000
bench_tree "$small_dir" 0 1000
bench_tree "$flat_dir" 0 100000
tree_out=$data/tree-10000x10.html
wide_out=$data/tree-100x1000.html
small_out=$data/tree-1000.html

remove_pages() { find "${1:-$tree_dir}" \( -name index.html -o -name index.m3u \) -delete; }
command_of() {
  case $1 in
    tree) echo tree -H . -s -o "$tree_out" "$tree_dir" ;;
    fresh | unchanged) echo "$cli" --recursive "$tree_dir" ;;
    fresh-playlist) echo "$cli" --recursive --playlist --no-cache "$tree_dir" ;;
    fresh-playlist-warm) echo "$cli" --recursive --playlist --cache "$data/tree-facts.sqlite3" "$tree_dir" ;;
    limit-tree) echo "$limit" --tree "$tree_dir" ;;
    limit-write) echo "$limit" --tree-write 1 "$tree_dir" ;;
    limit-write-playlist) echo "$limit" --tree-write 2 "$tree_dir" ;;
    wide-tree) echo tree -H . -s -o "$wide_out" "$wide_dir" ;;
    wide-fresh | wide-unchanged) echo "$cli" --recursive "$wide_dir" ;;
    wide-limit-tree) echo "$limit" --tree "$wide_dir" ;;
    wide-limit-write) echo "$limit" --tree-write 1 "$wide_dir" ;;
    wide-limit-write-synced) echo "$limit" --same-syncs --tree-write 1 "$wide_dir" ;;
    small-tree) echo tree -H . -s -o "$small_out" "$small_dir" ;;
    small-defaults) echo "$cli" "$small_dir" ;;
    small-all) echo "$cli" --id3-popup --bitrate "$small_dir" ;;
    small-limit) echo "$limit" --same-syncs "$small_dir" ;;
    small-limit-all) echo "$limit" --same-syncs --all "$small_dir" ;;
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
    wide-fresh | wide-limit-write | wide-limit-write-synced) remove_pages "$wide_dir" ;;
    wide-unchanged)
      remove_pages "$wide_dir"
      "$cli" --recursive "$wide_dir" >/dev/null
      touch "$data/unchanged.mark"
      ;;
    # The program leaves a page of the same bytes alone: each run writes its page afresh.
    small-*) remove_pages "$small_dir" ;;
  esac
}
# A repeated run writes nothing: no page is newer than the mark made after the run before it.
check() {
  local dir
  case $1 in
    unchanged) dir=$tree_dir ;;
    wide-unchanged) dir=$wide_dir ;;
    *) return 0 ;;
  esac
  if [ -n "$(find "$dir" -name index.html -newer "$data/unchanged.mark" -print -quit)" ]; then
    echo "the $1 run wrote a page" >&2
    exit 1
  fi
}

runs=(tree fresh fresh-playlist fresh-playlist-warm limit-write limit-write-playlist unchanged limit-tree one-core
  limit-one-core wide-tree wide-fresh wide-unchanged wide-limit-tree wide-limit-write wide-limit-write-synced
  small-tree small-defaults small-all small-limit small-limit-all)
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
printf '%-58s %10s %8s\n' "tree -H . -s (100 dirs x 1,000 files)" "${median[wide-tree]}" ""
printf '%-58s %10s %8s\n' "--recursive, pages written afresh" "${median[wide-fresh]}" \
  "$(ratio "${median[wide-fresh]}" "${median[wide-tree]}")"
printf '%-58s %10s %8s\n' "limit --tree-write 1 (the pages' bytes, durable, one thread)" "${median[wide-limit-write]}" \
  "$(ratio "${median[wide-limit-write]}" "${median[wide-tree]}")"
printf '%-58s %10s %8s\n' "  --recursive against it" "" "$(ratio "${median[wide-fresh]}" "${median[wide-limit-write]}")"
printf '%-58s %10s %8s\n' "limit --same-syncs --tree-write 1 (the program's syncs)" \
  "${median[wide-limit-write-synced]}" "$(ratio "${median[wide-limit-write-synced]}" "${median[wide-tree]}")"
printf '%-58s %10s %8s\n' "  --recursive against it" "" \
  "$(ratio "${median[wide-fresh]}" "${median[wide-limit-write-synced]}")"
printf '%-58s %10s %8s\n' "limit --tree (list and stat the tree)" "${median[wide-limit-tree]}" ""
printf '%-58s %10s %8s\n' "--recursive over the unchanged tree (writes nothing)" "${median[wide-unchanged]}" \
  "$(ratio "${median[wide-unchanged]}" "${median[wide-limit-tree]}")"
printf '%-58s %10s %8s\n' "tree -H . -s (one directory of 1,000 files)" "${median[small-tree]}" ""
printf '%-58s %10s %8s\n' "limit --same-syncs (the program's syncs)" "${median[small-limit]}" \
  "$(ratio "${median[small-limit]}" "${median[small-tree]}")"
printf '%-58s %10s %8s\n' "default run, page written afresh" "${median[small-defaults]}" \
  "$(ratio "${median[small-defaults]}" "${median[small-tree]}")"
printf '%-58s %10s %8s\n' "  against limit --same-syncs" "" "$(ratio "${median[small-defaults]}" "${median[small-limit]}")"
printf '%-58s %10s %8s\n' "limit --same-syncs --all" "${median[small-limit-all]}" \
  "$(ratio "${median[small-limit-all]}" "${median[small-tree]}")"
printf '%-58s %10s %8s\n' "--id3-popup --bitrate, page written afresh" "${median[small-all]}" \
  "$(ratio "${median[small-all]}" "${median[small-tree]}")"
printf '%-58s %10s %8s\n' "  against limit --same-syncs --all" "" \
  "$(ratio "${median[small-all]}" "${median[small-limit-all]}")"
printf '%-58s %10s %8s\n' "taskset -c 0 limit (100,000 files)" "${median[limit-one-core]}" ""
printf '%-58s %10s %8s\n' "taskset -c 0 default run (100,000 files)" "${median[one-core]}" \
  "$(ratio "${median[one-core]}" "${median[limit-one-core]}")"
