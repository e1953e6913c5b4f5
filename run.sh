#!/usr/bin/env bash
# Quick start: installs what is missing, builds in Release and runs the program.
#   ./run.sh [DIRECTORY]   with a display: the windows; with DIRECTORY: writes its index page
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
. tools/steps.sh
step "Checking the Debian packages (apt-get installs those missing)" \
  tools/ensure-packages.sh $(grep -v '^#' tools/packages-build.txt)
step "Configuring build/release" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_TESTS=OFF
step "Building build/release" cmake --build build/release
exec tools/start.sh "$here/build/release" "$@"
