#!/usr/bin/env bash
# cmake --install of the build directory puts the programs, the desktop entry and the icons in place.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/mp3tohtml bin/mp3tohtml-gui share/applications/mp3tohtml.desktop \
    share/icons/hicolor/scalable/apps/mp3tohtml.svg share/icons/hicolor/48x48/apps/mp3tohtml.png; do
  [ -f "$prefix/$file" ] || { echo "missing: $file"; status=1; }
done
for program in bin/mp3tohtml bin/mp3tohtml-gui; do
  [ -x "$prefix/$program" ] || { echo "not executable: $program"; status=1; }
done
# The PNG's IHDR: width and height, four bytes each, from byte 16 on.
size=$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/48x48/apps/mp3tohtml.png" | tr -d ' \n')
[ "$size" = "0000003000000030" ] || { echo "icon is not 48 x 48: $size"; status=1; }
exit $status
