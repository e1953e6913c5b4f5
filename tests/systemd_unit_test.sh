#!/usr/bin/env bash
# The watch's systemd unit, as systemd itself reads it, for directories with and without a space:
# its settings known and well-formed, the paths absolute once the instance is unescaped, and the
# command it starts there to be run (the built command line in place of the installed one). Then
# that command, its specifiers filled in, on a directory that is not there: the program takes
# every option it is given and fails for the directory alone.
set -euo pipefail
source_dir=$1
cli=$2
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
sed "s|/usr/bin/mp3tohtml|$cli|" "$source_dir/data/mp3tohtml-watch@.service" >"$units/mp3tohtml-watch@.service"
for directory in /srv/music "/srv/my music"; do
  unit="mp3tohtml-watch@$(systemd-escape --path "$directory").service"
  # verify prints its complaints and still exits 0 for some; none is allowed. The manual page it
  # names is the package's, not installed here.
  complaints=$(cd "$units" && systemd-analyze verify --man=no "$units/$unit" 2>&1) || { echo "$complaints"; exit 1; }
  if [ -n "$complaints" ]; then
    echo "$unit: $complaints"
    exit 1
  fi
done
echo "systemd-analyze verify: no complaint"

missing="$units/not here"
mkdir -p "$units/cache/mp3tohtml"  # as CacheDirectory= makes it
command=$(sed -n 's/^ExecStart=//p' "$units/mp3tohtml-watch@.service")
command=${command//%C/$units/cache}
command=${command//%f/$missing}
status=0
errors=$(eval "$command" 2>&1 >/dev/null) || status=$?
expected="Unexpected Error: $missing: No such file or directory"
if [ "$(id -u)" = 0 ]; then
  expected="mp3tohtml: running as root: the pages will show the names and tags of files only root may read
$expected"
fi
if [ "$status" != 1 ] || [ "$errors" != "$expected" ]; then
  echo "ExecStart on a missing directory: exit $status, \"$errors\"; expected exit 1, \"$expected\""
  exit 1
fi
echo "ExecStart: every option taken"
