# Sourced by the benchmarks, with the targets they run as its arguments: installs what they need
# (and the lists in $BENCH_PACKAGES), builds those targets in the Release tree of the command line
# alone, and leaves the repository's root in $here, as the working directory, and that tree in $build.
#   . "$(dirname "$0")/build.sh" TARGET...
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
tools/ensure-packages.sh $(grep -hv '^#' tools/packages-build.txt tools/packages-bench.txt ${BENCH_PACKAGES:-})

build=$here/build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_BENCH=ON -DMP3TOHTML_GUI=OFF \
  -DMP3TOHTML_TESTS=OFF >/dev/null
cmake --build "$build" --target "$@" >/dev/null

# The command line built in the tree $1; one that hands its TagLib runs to a second program needs
# that one built too.
build_cli() {
  cmake --build "$1" --target mp3tohtml >/dev/null
  if cmake --build "$1" --target help | grep -q '^mp3tohtml-stream:'; then
    cmake --build "$1" --target mp3tohtml-stream >/dev/null
  fi
}

# The command line of git revision $1 built from its own tree, in build/bench-ID; sets $revision to
# that short ID.
build_revision() {
  revision=$(git rev-parse --short "$1^{commit}")
  local src=$here/build/bench-$revision-src
  if [ ! -d "$src" ]; then
    mkdir -p "$src.tmp"
    git archive "$revision" | tar -x -C "$src.tmp"
    mv "$src.tmp" "$src"
  fi
  cmake -S "$src" -B "$here/build/bench-$revision" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_GUI=OFF \
    -DMP3TOHTML_TESTS=OFF >/dev/null
  build_cli "$here/build/bench-$revision"
}

# bench_files DIR N [MODE]: DIR holds N files of make_bench_files (of its MODE), made once and
# made again only when make_bench_files makes other files; its stamp DIR.stamp keeps the
# version and what make_bench_files printed of them.
bench_files_version=1  # raise when make_bench_files makes other files
bench_files() {
  local stamp=$1.stamp
  if [ -f "$stamp" ] && [ "$(cut -d' ' -f1 "$stamp")" = "$bench_files_version" ]; then return; fi
  rm -rf "$1"
  echo "making $2 files in $1" >&2
  echo "$bench_files_version $("$build/bench/make_bench_files" "$1" "$2" "${@:3}")" >"$stamp"
  sleep 2  # the cache trusts only stamps 2 s old
}

# bench_tree DIR DIRS FILES [MODE]: DIRS directories of FILES files each of make_bench_files (of
# its MODE), made once: up to 100 of them side by side (albumNN), more as artistNN/albumNN; with
# DIRS 0, the files in DIR itself.
bench_tree() {
  [ -d "$1" ] && return
  rm -rf "$1.tmp"
  mkdir -p "$1.tmp"
  if [ "$2" = 0 ]; then
    "$build/bench/make_bench_files" "$1.tmp" "$3" "${@:4}" >/dev/null
  else
    local d sub
    for ((d = 0; d < $2; ++d)); do
      sub=$(printf 'album%02d' "$d")
      [ "$2" -gt 100 ] && sub=$(printf 'artist%02d/album%02d' $((d / 100)) $((d % 100)))
      mkdir -p "$1.tmp/$sub"
      "$build/bench/make_bench_files" "$1.tmp/$sub" "$3" "${@:4}" >/dev/null
    done
  fi
  mv "$1.tmp" "$1"
  sleep 2  # the cache trusts only stamps 2 s old
}
