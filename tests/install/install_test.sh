#!/usr/bin/env bash
# cmake --install of the build directory puts everything in place, as installed_test.sh checks it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$(dirname "$0")/installed_test.sh" "$prefix"
