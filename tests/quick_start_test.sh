#!/usr/bin/env bash
# ./run.sh DIRECTORY, on a tree it has built before: one line per step, then the program's own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$here/tools/make-sample.sh" "$dir"
got=$("$here/run.sh" "$dir" 2>&1)
want="Checking the Debian packages (apt-get installs those missing)
Configuring build/release
Building build/release
Wrote $dir/index.html (5 rows)"
if [ "$got" != "$want" ]; then
  echo "FAIL: ./run.sh printed"
  printf '%s\n' "$got"
  exit 1
fi
