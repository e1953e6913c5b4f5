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
if [ "$(id -u)" = 0 ]; then
  # On standard error, before the result line.
  want=${want/Wrote/mp3tohtml: running as root: the pages will show the names and tags of files only root may read
Wrote}
fi
if [ "$got" != "$want" ]; then
  echo "FAIL: ./run.sh printed"
  printf '%s\n' "$got"
  exit 1
fi
