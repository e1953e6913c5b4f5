#!/usr/bin/env bash
# Makes a small sample directory: a few tiny MP3s with ID3v1 tags, a web page, a name with "&"
# and one starting with "_" (a partial download, left off the page by default).
set -euo pipefail
dir=${1:?usage: make-sample.sh DIRECTORY}
mkdir -p "$dir"

field() { # text width: the text padded with NULs to the width
  local text=$1 width=$2
  printf '%s' "$text"
  head -c $((width - ${#text})) /dev/zero
}
mp3() { # name title artist album year comment
  {
    printf '\xff\xfb\x90\x64'          # MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
    head -c 413 /dev/zero               # rest of the first frame
    printf 'TAG'
    field "$2" 30; field "$3" 30; field "$4" 30; field "$5" 4; field "$6" 30
    printf '\x0c'                       # genre
  } > "$dir/$1"
}
mp3 "Morning Song.mp3" "Morning Song" "The Larks" "Daybreak" "2004" "First light"
mp3 "Rock & Roll.mp3" "Rock and Roll" "Stone Band" "Loud" "1999" ""
mp3 "Café Blues.mp3" "Cafe Blues" "Quiet Trio" "Late" "2001" "Slow"
mp3 "_partial.mp3" "Partial" "Nobody" "" "" ""
printf '<html><body>Notes</body></html>\n' > "$dir/notes.html"
printf 'Plain text\n' > "$dir/readme.txt"
