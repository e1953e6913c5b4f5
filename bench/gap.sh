#!/usr/bin/env bash
# The wait between one track and the next on the modern page, in Chromium, Firefox and WebKit
# (bench/gap.mjs): this tree's page, and with BASE=REVISION that revision's beside it.
#   bench/gap.sh          BASE=REVISION; MP3TOHTML_ENGINES="chromium firefox" narrows the engines
set -euo pipefail
BENCH_PACKAGES=tools/packages-test.txt . "$(dirname "$0")/build.sh" mp3tohtml
(cd tests/browser && npm ci --ignore-scripts --no-audit --no-fund --silent)
clis=("$build/src/cli/mp3tohtml")
if [ -n "${BASE:-}" ]; then
  build_revision "$BASE"
  clis+=("$revision=$here/build/bench-$revision/src/cli/mp3tohtml")
fi
node bench/gap.mjs "${clis[@]}"
