#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
tools/ensure-packages.sh $(grep -hv '^#' tools/packages-build.txt tools/packages-test.txt)

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMP3TOHTML_SANITIZE=ON -DMP3TOHTML_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"

# The Release build as ./run.sh makes it, and its Debian packages. The load test measures memory
# on its command line, not on the sanitizer build.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"
cmake --build build/release --target package >/dev/null
export MP3TOHTML_RELEASE_CLI="$here/build/release/src/cli/mp3tohtml"

# The build as a packager or an IDE runs it: CMake's default generator (Unix Makefiles) from a
# clean tree, all at once. Make sees a generated file only through the rules of its own directory.
rm -rf build/default
start=$SECONDS
cmake -S . -B build/default -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_TESTS=OFF >/dev/null
cmake --build build/default -j "$jobs" >build/default.log 2>&1 || { tail -40 build/default.log; exit 1; }
echo "The default generator's clean build: $((SECONDS - start)) s on $jobs jobs"

export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The lengths, bitrates and tags of a modern page of real MP3s (test files of Debian's source
# packages, and files made with lame and ffmpeg) against a count of their frames, ffprobe,
# mediainfo and mutagen. Its corpus is fetched once into a cache outside the tree.
corpus=${MP3TOHTML_CORPUS:-$HOME/.cache/mp3tohtml-corpus}
if tests/facts/fetch_corpus.sh "$corpus"; then
  /usr/bin/python3 tests/facts/agreement_test.py build/test/src/cli/mp3tohtml "$corpus/files"
else
  echo "SKIPPED: tests/facts/agreement_test.py, as its corpus could not be fetched into $corpus (see above)"
fi

# The code that runs on threads, under ThreadSanitizer: the workers that each starts, the facts
# pool, the tree's workers, the batch's placers, the cache's writer and the watch, and the command
# line that runs them all.
threaded=(workers_test threaded_facts_test threaded_facts_skip_test threaded_facts_start_test page_tree_test
  synced_page_batch_test sqlite_stream_facts_cache_test cached_stream_facts_test accurate_info_race_test
  generate_index_page_test page_watch_test cli_recursive_test cli_cache_test cli_batched_sync_test cli_watch_test
  cli_library_test)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMP3TOHTML_TSAN=ON -DMP3TOHTML_GUI=OFF \
  -DMP3TOHTML_WERROR=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target mp3tohtml "${threaded[@]}"
for test in "${threaded[@]}"; do
  TSAN_OPTIONS="halt_on_error=1" "build/tsan/tests/$test" --gtest_brief=1
done

# Generated pages in headless Chromium; the modern page also in Firefox ESR and WebKitGTK.
command -v npm >/dev/null || tools/ensure-packages.sh npm
# No install scripts: the checker's jar runs on Debian's Java, and nothing is fetched besides the packages.
(cd tests/browser && npm ci --ignore-scripts --no-audit --no-fund --silent)
# Each file drives three browsers at once: at most six files at a time, so that a many-core
# machine does not starve them.
browser_files=$((jobs > 7 ? 6 : (jobs > 1 ? jobs - 1 : 1)))
MP3TOHTML_CLI="$here/build/test/src/cli/mp3tohtml" node --test --test-concurrency="$browser_files" tests/browser/
# The modern page's script and style, linted by ESLint and laid out as Prettier lays them out.
(cd tools/lint && npm ci --ignore-scripts --no-audit --no-fund --silent)
tests/page_lint_test.sh "$here"

# The packages: lintian, their programs' hardening, and unpacked into a scratch root, the programs
# run from there with their manual pages, completions, desktop entry and metainfo.
tests/install/package_test.sh build/release
# The watch's unit as the package installs it: its drop-ins, its exposure, its user, and every
# system call of the packaged program through a watch against its filter.
tests/systemd_unit_test.sh "$here" "$MP3TOHTML_RELEASE_CLI" build/release/packages/mp3tohtml_*.deb
tests/quick_start_test.sh

# A short run of every fuzz target, all at once; any finding fails the suite.
CC=clang CXX=clang++ cmake -S . -B build/test-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMP3TOHTML_GUI=OFF \
  -DMP3TOHTML_TESTS=OFF -DMP3TOHTML_FUZZ=ON -DMP3TOHTML_WERROR=ON >/dev/null
cmake --build build/test-fuzz --target fuzz_all -j "$jobs"
fuzz/run.sh build/test-fuzz 15
