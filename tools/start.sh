#!/usr/bin/env bash
# Runs the built program: the command line on DIRECTORY, else the windows when there is a display,
# else the page of the sample directory.
set -euo pipefail
build=$1
shift
if [ $# -gt 0 ]; then
  exec "$build/src/cli/mp3tohtml" "$@"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/src/gui/mp3tohtml-gui" ]; then
  exec "$build/src/gui/mp3tohtml-gui"
fi
sample=$(dirname "$0")/make-sample.sh
dir="$build/sample"
"$sample" "$dir"
exec "$build/src/cli/mp3tohtml" "$dir"
