#!/usr/bin/env bash
# An installed tree (cmake --install, or the packages unpacked): the programs run from it, and
# its manual pages, shell completions, desktop entry, metainfo and icons are as Debian's tools
# want them. Every option that mp3tohtml --help lists, which is its option table, is in the
# manual page and is completed by bash, zsh and fish, a choice's words after it.
#   installed_test.sh PREFIX   (the directory holding bin/ and share/)
set -uo pipefail
prefix=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cli=$prefix/bin/mp3tohtml
gui=$prefix/bin/mp3tohtml-gui
share=$prefix/share
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
# same WHAT GOT WANT: two lists of words, compared as sets.
same() {
  local got want
  got=$(tr ' ' '\n' <<<"$2" | sed 's,/$,,' | grep -v '^$' | sort -u | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"$3" | grep -v '^$' | sort -u | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$1: got [$got], want [$want]"
}

for file in bin/mp3tohtml bin/mp3tohtml-gui share/man/man1/mp3tohtml.1.gz share/man/man1/mp3tohtml-gui.1.gz \
    share/bash-completion/completions/mp3tohtml share/zsh/vendor-completions/_mp3tohtml \
    share/fish/vendor_completions.d/mp3tohtml.fish share/applications/org.example.mp3tohtml.desktop \
    share/metainfo/org.example.mp3tohtml.metainfo.xml share/icons/hicolor/scalable/apps/mp3tohtml.svg; do
  [ -f "$prefix/$file" ] || fail "missing: $file"
done
for size in 16 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/mp3tohtml.png
  # The PNG's IHDR: width and height, four bytes each, from byte 16 on.
  got=$(od -An -tx1 -j16 -N8 "$icon" 2>/dev/null | tr -d ' \n')
  [ "$got" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "icon ${size}x${size}: IHDR $got"
done

# The programs, run from the tree; --help and --version need no display.
headless() { env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
version=$(headless "$cli" --version) || fail "mp3tohtml --version"
[[ $version == "mp3tohtml "[0-9]*$'\n'"Copyright (C) "*"License MIT <"* ]] || fail "mp3tohtml --version: $version"
gui_version=$(headless "$gui" --version) || fail "mp3tohtml-gui --version"
[ "$gui_version" = "mp3tohtml-gui${version#mp3tohtml}" ] || fail "mp3tohtml-gui --version: $gui_version"
gui_help=$(headless "$gui" --help) || fail "mp3tohtml-gui --help: exit $?"
[ "${gui_help%%$'\n'*}" = 'Usage: mp3tohtml-gui [DIRECTORY]' ] || fail "mp3tohtml-gui --help: $gui_help"
mkdir -p "$work/music"
"$here/../../tools/make-sample.sh" "$work/music"
out=$(SOURCE_DATE_EPOCH=0 "$cli" "$work/music") || fail "mp3tohtml DIRECTORY"
[ "$out" = "Wrote $work/music/index.html (5 rows)" ] || fail "mp3tohtml DIRECTORY: $out"
no_display="no display: run mp3tohtml DIRECTORY to write a page; see mp3tohtml --help"
for program in "$cli" "$gui"; do
  err=$(headless "$program" 2>&1 >/dev/null)
  status=$?
  [ "$status" = 1 ] && [ "$err" = "$no_display" ] || fail "$(basename "$program") without a display: $status $err"
done
err=$(QT_QPA_PLATFORM=offscreen "$gui" "$work/gone" 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] && [ "$err" = "mp3tohtml-gui: $work/gone: No such file or directory" ] ||
  fail "mp3tohtml-gui with a missing path: $status $err"

# The options as --help shows them ("-o, --output NAME", "--[no-]css", "--hover-colour
# green|blue|red"), each one's names as typed, and what follows a choice or a text.
help=$("$cli" --help)
shown=()
longs=""
shorts=""
declare -A choice_words text_names
while IFS= read -r line; do
  [[ $line =~ ^\ \ (-([a-zA-Z]),\ |\ \ \ \ )--(\[no-\])?([a-z0-9-]+)(\ ([a-z0-9|]+\|[a-z0-9|]+|[A-Z]+))? ]] || continue
  short=${BASH_REMATCH[2]} twin=${BASH_REMATCH[3]} name=${BASH_REMATCH[4]} value=${BASH_REMATCH[6]}
  shown+=("--$twin$name${value:+ $value}")
  longs+=" --$name"
  [ -n "$twin" ] && longs+=" --no-$name"
  [ -n "$short" ] && shorts+=" -$short"
  if [[ $value == *"|"* ]]; then
    choice_words[$name]=${value//|/ }
  elif [ -n "$value" ]; then
    text_names[$name]=$value
  fi
done <<<"$help"
[[ " ${text_names[*]} " == *" FILE "* ]] || fail "no option of mp3tohtml --help takes a FILE"
[ ${#shown[@]} -gt 0 ] && [ ${#choice_words[@]} -gt 0 ] && [ ${#text_names[@]} -gt 0 ] ||
  fail "no options, choices or texts read from mp3tohtml --help"

# The manual pages: as man shows them, with every groff warning (-ww) a failure.
for page in mp3tohtml mp3tohtml-gui; do
  warnings=$(man --warnings=w -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page.1.gz: $warnings"
done
manual=$(MANWIDTH=400 man --nh --nj -l "$share/man/man1/mp3tohtml.1.gz" 2>/dev/null)
for option in "${shown[@]}"; do
  grep -qF -- "$option" <<<"$manual" || fail "mp3tohtml(1) lacks $option"
done
gui_manual=$(MANWIDTH=400 man --nh --nj -l "$share/man/man1/mp3tohtml-gui.1.gz" 2>/dev/null)
for option in "-h, --help" "--version"; do
  grep -qF -- "$option" <<<"$gui_manual" || fail "mp3tohtml-gui(1) lacks $option"
done
# section PAGE NAME: the lines of the section NAME of a page man showed.
section() { awk -v name="$2" '/^[A-Z]/ { inside = ($0 == name) } inside' <<<"$1"; }
for page in mp3tohtml mp3tohtml-gui; do
  shown=$(LC_ALL=C.UTF-8 MANWIDTH=400 man --nh --nj -l "$share/man/man1/$page.1.gz" 2>/dev/null)
  copyright=$(section "$shown" COPYRIGHT | sed -n '2,$p' | sed 's/^ *//' | grep -v '^$')
  [ "$copyright" = "Copyright © the mp3tohtml authors. Licence MIT." ] || fail "$page(1) COPYRIGHT: $copyright"
done
# What a newcomer looks for: the library's modern pages, where the cache is and what moves it.
grep -qx ' *mp3tohtml --style modern --recursive --playlist ~/Music' <<<"$(section "$manual" EXAMPLES)" ||
  fail "mp3tohtml(1) EXAMPLES lack the modern pages of a library"
grep -qF '/mp3tohtml/facts.sqlite3' <<<"$(section "$manual" FILES)" || fail "mp3tohtml(1) FILES lack the cache"
# And what an administrator of the watch service edits or reads.
for file in /usr/lib/systemd/system/mp3tohtml-watch@.service /etc/default/mp3tohtml-watch \
    /usr/lib/sysusers.d/mp3tohtml.conf /usr/share/doc/mp3tohtml/service.md; do
  grep -qF -- "$file" <<<"$(section "$manual" FILES)" || fail "mp3tohtml(1) FILES lack $file"
done
for variable in XDG_CACHE_HOME HOME; do
  grep -qE "^ +([A-Z_]+, )*$variable(,|$)" <<<"$(section "$manual" ENVIRONMENT)" ||
    fail "mp3tohtml(1) ENVIRONMENT lacks $variable"
done

# The completions, found where each shell looks for those packages bring, run in a directory of
# one subdirectory and one file: the operand is a directory.
mkdir -p "$work/here/albums" "$work/home"
: >"$work/here/song.mp3"
cd "$work/here" || exit 1
export HOME=$work/home XDG_DATA_DIRS=$share:/usr/share PATH=$prefix/bin:$PATH
bash_matches() { # LINE: what bash-completion offers at its end
  bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    __load_completion mp3tohtml || exit 1
    function=$(complete -p mp3tohtml | sed -nE "s/.* -F ([^ ]+) .*/\1/p")
    COMP_LINE=$1 COMP_POINT=${#1}
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "$function" mp3tohtml "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$1"
}
# Debian's zsh looks in its vendor-completions; here the tree's is put before it.
[[ " $(zsh -f -c 'print -r -- $fpath') " == *" /usr/share/zsh/vendor-completions "* ]] ||
  fail "zsh does not look in /usr/share/zsh/vendor-completions"
zsh_matches() { # LINE
  timeout 60 zsh -f "$here/zsh_matches.zsh" "$share/zsh/vendor-completions" "$1"
}
fish_matches() { # LINE
  fish -c "complete -C '$1'" | cut -f1
}
for shell in bash zsh fish; do
  same "$shell: mp3tohtml --" "$("${shell}_matches" "mp3tohtml --")" "$longs"
  same "$shell: mp3tohtml -" "$("${shell}_matches" "mp3tohtml -" | grep -v '^--')" "$shorts"
  for name in "${!choice_words[@]}"; do
    same "$shell: mp3tohtml --$name" "$("${shell}_matches" "mp3tohtml --$name ")" "${choice_words[$name]}"
  done
  # A FILE is a path: the names here, directories and files; any other text gets nothing.
  for name in "${!text_names[@]}"; do
    want=""
    [ "${text_names[$name]}" = FILE ] && want="albums song.mp3"
    same "$shell: mp3tohtml --$name" "$("${shell}_matches" "mp3tohtml --$name ")" "$want"
  done
  same "$shell: mp3tohtml" "$("${shell}_matches" "mp3tohtml ")" "albums"
done

# The desktop entry and the metainfo, as Debian's validators see them.
desktop=$share/applications/org.example.mp3tohtml.desktop
report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=mp3tohtml-gui %f' "$desktop" || fail "the desktop entry does not pass a directory on"
! grep -q '^MimeType=' "$desktop" || fail "the desktop entry claims a MIME type"
metainfo=$share/metainfo/org.example.mp3tohtml.metainfo.xml
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
! grep -qE '^[EWIP]: ' <<<"$report" || fail "appstreamcli validate --pedantic: $report"
grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo's licence"
grep -qE '<url type="homepage">https://[^<]+</url>' "$metainfo" || fail "the metainfo has no home page"
grep -qF '<p>
      The modern page is' "$metainfo" || fail "the metainfo does not say what the modern page is"

exit $failed
