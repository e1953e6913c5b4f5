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
