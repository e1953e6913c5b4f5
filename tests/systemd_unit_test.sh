#!/usr/bin/env bash
# The watch's systemd unit, as systemd itself reads it.
#   systemd_unit_test.sh SOURCE_DIR CLI            the unit of the sources, with CLI in its commands
#   systemd_unit_test.sh SOURCE_DIR CLI PACKAGE    the unit as the package installs it, and the
#                                                   package's user, options file and program
# For directories with and without a space, alone and with each drop-in the documentation gives:
# its settings known and well-formed, the paths absolute once the instance is unescaped. Its
# exposure as systemd-analyze security rates it. Its command run on a missing directory takes
# every option and fails for the directory alone; run on a real one it writes modern pages, and
# classic ones with "--style classic" in the options file. With PACKAGE also: the user made by
# systemd-sysusers from the package and by its postinst with and without systemd-sysusers, and
# every system call of the packaged program through a watch allowed by the unit's filter.
set -euo pipefail
source_dir=$1
cli=$2
package=${3:-}
work=$(mktemp -d)
watch_pid=
cleanup() {
  [ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { # on standard error, so that it shows from inside $(...) too
  echo "FAIL: $*" >&2
  exit 1
}

if [ -n "$package" ]; then
  root=$work/root
  dpkg -x "$package" "$root"
  dpkg-deb -e "$package" "$work/control"
  unit_file=$root/usr/lib/systemd/system/mp3tohtml-watch@.service
  drop_ins=$root/usr/share/doc/mp3tohtml/examples
  options_file=$root/etc/default/mp3tohtml-watch
else
  unit_file=$source_dir/data/mp3tohtml-watch@.service
  drop_ins=$source_dir/docs/service
  options_file=$source_dir/data/mp3tohtml-watch.default
fi
shopt -s nullglob
drop_in_files=("$drop_ins"/*.conf)
[ ${#drop_in_files[@]} -gt 0 ] || fail "no drop-in in $drop_ins"

units=$work/units
mkdir -p "$units"
sed "s|/usr/bin/mp3tohtml|$cli|" "$unit_file" >"$units/mp3tohtml-watch@.service"
# verify prints its complaints and still exits 0 for some; none is allowed. The manual page it
# names is the package's, not installed here.
complaints() {
  (cd "$units" && systemd-analyze verify --man=no "$units/$1" 2>&1) || true
}
dropped=$units/mp3tohtml-watch@.service.d
for directory in /srv/music "/srv/my music"; do
  unit="mp3tohtml-watch@$(systemd-escape --path "$directory").service"
  for drop_in in "" "${drop_in_files[@]}"; do
    rm -rf "$dropped"
    if [ -n "$drop_in" ]; then
      mkdir "$dropped"
      sed "s|/usr/bin/mp3tohtml|$cli|" "$drop_in" >"$dropped/$(basename "$drop_in")"
    fi
    found=$(complaints "$unit")
    [ -z "$found" ] || fail "$unit${drop_in:+ with $(basename "$drop_in")}: $found"
  done
done
# The drop-ins are read: a setting misspelt in one is found.
mkdir -p "$dropped" && rm -f "$dropped"/*
printf '[Service]\nProtectHome=sometimes\n' >"$dropped/misspelt.conf"
[ -n "$(complaints mp3tohtml-watch@srv-music.service)" ] || fail "systemd-analyze verify did not read a drop-in"
rm -rf "$dropped"
echo "systemd-analyze verify: no complaint, alone and with ${drop_in_files[*]##*/}"

# The unit as it is, its program's path and all, at an exposure of 1.5 at most: systemd reads the
# threshold in tenths, as a whole number.
cp "$unit_file" "$work/mp3tohtml-watch@.service"
rating=$(cd "$work" && systemd-analyze security --offline=true --threshold=15 \
  "$work/mp3tohtml-watch@srv-music.service" 2>&1) || fail "systemd-analyze security: ${rating##*$'\n'}"
echo "systemd-analyze security: ${rating##*$'\n'}"

# The unit's command, its specifiers filled in and its variables taken from the options file as
# systemd takes them: the value split at spaces.
command_for() { # DIRECTORY
  local command
  command=$(sed -n 's/^ExecStart=//p' "$units/mp3tohtml-watch@.service")
  command=${command//%C/$work/cache}
  printf '%s' "${command//%f/$1}"
}
mkdir -p "$work/cache/mp3tohtml" # as CacheDirectory= makes it
root_notice=""
if [ "$(id -u)" = 0 ]; then
  root_notice="mp3tohtml: running as root: the pages will show the names and tags of files only root may read
"
fi
missing="$work/not here"
status=0
errors=$(MP3TOHTML_OPTIONS= && eval "$(command_for "$missing")" 2>&1 >/dev/null) || status=$?
expected="${root_notice}Unexpected Error: $missing: No such file or directory"
[ "$status" = 1 ] && [ "$errors" = "$expected" ] ||
  fail "ExecStart on a missing directory: exit $status, \"$errors\"; expected exit 1, \"$expected\""
echo "ExecStart: every option taken"

# The first page of a watch started by the unit's command with OPTIONS_FILE, then stopped.
first_page() { # OPTIONS_FILE DIRECTORY
  local out=$work/watch.out
  # Emptied here, not by the child, which may not have started when its output is first read.
  : >"$out"
  (
    set -a
    MP3TOHTML_OPTIONS=
    # shellcheck disable=SC1090
    . "$1"
    set +a
    eval "exec $(command_for "$2")"
  ) >>"$out" 2>"$work/watch.err" &
  watch_pid=$!
  for _ in $(seq 200); do
    grep -q '^Wrote ' "$out" && break
    sleep 0.1
  done
  kill -TERM "$watch_pid" 2>/dev/null || true
  local status=0
  wait "$watch_pid" || status=$?
  [ "$status" = 0 ] || fail "the watch ended with exit $status: $(cat "$work/watch.err")"
  watch_pid=
  grep -q '^Wrote ' "$out" || fail "the watch wrote no page: $(cat "$work/watch.err")"
  head -c 15 "$2/index.html"
}
music="$work/our music"
"$source_dir/tools/make-sample.sh" "$music"
grep -qv '^#' "$options_file" && fail "the options file sets something: $(grep -v '^#' "$options_file")"
page=$(first_page "$options_file" "$music")
[ "$page" = "<!DOCTYPE html>" ] || fail "the unit's page is not the modern one: $page"
classic=$work/classic
{
  cat "$options_file"
  echo 'MP3TOHTML_OPTIONS="--style classic"'
} >"$classic"
page=$(first_page "$classic" "$music")
[ "$page" = "<HTML><HEAD><TI" ] || fail "--style classic in the options file does not win: $page"
echo "ExecStart: modern pages, classic ones with --style classic in the options file"

[ -n "$package" ] || exit 0

# The options file: a conffile, root's, that anyone may read.
grep -qxF /etc/default/mp3tohtml-watch "$work/control/conffiles" || fail "the options file is no conffile"
listed=$(dpkg-deb -c "$package" | grep -F ./etc/default/mp3tohtml-watch)
[[ $listed == "-rw-r--r-- root/root "* ]] || fail "the options file is not root:root 0644: $listed"

# The user: a system user and its group, with no shell; kept when the package is purged.
user_made() { # ETC
  local entry
  entry=$(grep '^mp3tohtml:' "$1/passwd") || return 1
  IFS=: read -r _ _ uid gid _ _ shell <<<"$entry"
  [ "$uid" -lt 1000 ] && [ "$shell" = /usr/sbin/nologin ] && grep -q "^mp3tohtml:x:$gid:" "$1/group"
}
systemd-sysusers --root="$root" >/dev/null 2>&1 || fail "systemd-sysusers --root on the package"
user_made "$root/etc" || fail "systemd-sysusers made no mp3tohtml user: $(grep mp3tohtml "$root/etc/passwd")"
[ ! -e "$work/control/postrm" ] || ! grep -qE 'deluser|userdel|delgroup' "$work/control/postrm" ||
  fail "the postrm removes the user"

# The postinst configuring the package in a mount namespace of its own, where /etc is a copy and
# the package's sysusers.d file is the only one: as on a system with systemd-sysusers, then as on
# one without (adduser). Twice each: the second run finds the user there.
if unshare --mount true 2>/dev/null; then
  without=$work/without-sysusers
  mkdir "$without"
  for program in /usr/sbin/* /usr/bin/* /sbin/* /bin/*; do
    [ "${program##*/}" = systemd-sysusers ] || ln -sf "$program" "$without/"
  done
  for path in "$PATH" "$without"; do
    scratch=$work/etc-$RANDOM
    cp -a /etc "$scratch"
    grep -q '^mp3tohtml:' "$scratch/passwd" && sed -i '/^mp3tohtml:/d' "$scratch/passwd" "$scratch/group" \
      "$scratch/shadow" "$scratch/gshadow"
    # shellcheck disable=SC2016
    unshare --mount sh -c 'mount --bind "$1" /etc && mount --bind "$2" /usr/lib/sysusers.d &&
      PATH=$3 sh "$4" configure && PATH=$3 sh "$4" configure' sh \
      "$scratch" "$root/usr/lib/sysusers.d" "$path" "$work/control/postinst" >"$work/postinst.out" 2>&1 ||
      fail "postinst configure${path/#$without/ without systemd-sysusers}: $(cat "$work/postinst.out")"
    user_made "$scratch" || fail "postinst${path/#$without/ without systemd-sysusers} made no mp3tohtml user"
  done
  echo "the package's user: made by systemd-sysusers and by its postinst, with and without systemd-sysusers"
else
  echo "the package's user: made by systemd-sysusers; its postinst not run (no mount namespace here)"
fi

# Every system call of the packaged program through a watch with a cache and playlists, a change,
# SIGHUP and SIGTERM, in the set the unit allows, as systemd lists it, its groups expanded.
program=$root/usr/bin/mp3tohtml
trace=$work/trace
out=$work/traced.out
: >"$out"
strace -f -qq -o "$trace" "$program" --watch --recursive --playlist --style modern --strict-path \
  --cache "$work/cache/traced.sqlite3" "$music" >>"$out" 2>"$work/traced.err" &
strace_pid=$!
wait_for_lines() { # COUNT
  for _ in $(seq 200); do
    [ "$(grep -c '^Wrote \|^Unchanged ' "$out")" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the traced watch wrote fewer than $1 pages: $(cat "$work/traced.err")"
}
wait_for_lines 1
traced=$(pgrep -P "$strace_pid")
cp "$music/Morning Song.mp3" "$music/Evening Song.mp3"
wait_for_lines 2
kill -HUP "$traced"
wait_for_lines 3
kill -TERM "$traced"
wait "$strace_pid" || fail "the traced watch ended with exit $?: $(cat "$work/traced.err")"
seen=$(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p; s/^[0-9]+ +<\.\.\. ([a-z0-9_]+) resumed>.*/\1/p' "$trace" | sort -u)
[ -n "$seen" ] || fail "strace saw no system call"
expand() { # GROUP
  systemd-analyze syscall-filter "$1" | sed -nE 's/^ +([@a-z0-9_-]+)$/\1/p' | while read -r name; do
    if [[ $name == @* ]]; then expand "$name"; else echo "$name"; fi
  done
}
allowed=$(expand @system-service | sort -u)
outside=$(comm -23 <(echo "$seen") <(echo "$allowed"))
[ -z "$outside" ] || fail "system calls outside @system-service: $(echo $outside)"
echo "system calls, all in @system-service: $(echo $seen)"
