#!/usr/bin/env bash
# Grabs the five windows (offscreen platform) and a headless Chromium view of the sample
# directory's page into build/screenshots/: form1.png ... form5.png, form5-modern.png, cdmain.png,
# unexpected-error.png, page-not-shown.png, page.png, page-advanced.png (the same directory with a subdirectory, standard links, UTF-8, a playlist),
# and the modern page's modern-light.png, modern-dark.png, modern-phone.png, modern-playing.png,
# modern-resume.png, modern-search.png and modern-recursive.png.
#   tools/screenshots.sh [BUILD_DIR]   (default build/release, built here when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
out=$here/build/screenshots
if [ ! -x "$build/src/gui/mp3tohtml-screenshots" ] || [ ! -x "$build/src/cli/mp3tohtml" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMP3TOHTML_TESTS=OFF >/dev/null
  cmake --build "$build" --target mp3tohtml mp3tohtml-screenshots
fi
mkdir -p "$out"
sample=$(mktemp -d)
advanced=$(mktemp -d)
profile=$(mktemp -d)
trap 'rm -rf "$sample" "$advanced" "$profile"' EXIT
"$here/tools/make-sample.sh" "$sample"

QT_QPA_PLATFORM=offscreen "$build/src/gui/mp3tohtml-screenshots" "$sample" "$out"

SOURCE_DATE_EPOCH=1084223223 "$build/src/cli/mp3tohtml" "$sample"
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
  --hide-scrollbars --screenshot="$out/page.png" --window-size=800,420 \
  "file://$sample/index.html" 2>/dev/null
echo "wrote $out/page.png"

# The sample with a subdirectory, served below /music/, as the advanced options are meant for.
"$here/tools/make-sample.sh" "$advanced"
mkdir -p "$advanced/Live Recordings"
cp "$advanced/Morning Song.mp3" "$advanced/Live Recordings/Morning Song (live).mp3"
SOURCE_DATE_EPOCH=1084223223 "$build/src/cli/mp3tohtml" --standard-links --utf8 --link-prefix /music/ \
  --recursive --playlist --bitrate --accurate-info "$advanced" >/dev/null
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
  --hide-scrollbars --screenshot="$out/page-advanced.png" --window-size=800,420 \
  "file://$advanced/index.html" 2>/dev/null
echo "wrote $out/page-advanced.png"

# The modern page: light, dark, a phone's width, a row playing, a recursive page's breadcrumb.
(cd "$here/tests/browser" && npm ci --ignore-scripts --no-audit --no-fund --silent)
node "$here/tools/modern-screenshots.mjs" "$build/src/cli/mp3tohtml" "$out"
