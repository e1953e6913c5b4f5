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
