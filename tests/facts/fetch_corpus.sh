#!/usr/bin/env bash
# Fetches the third-party MP3s listed in corpus.txt from Debian's source packages into a cache
# directory outside the tree (first argument, else $MP3TOHTML_CORPUS, else
# ~/.cache/mp3tohtml-corpus), each source at its pinned version and each file checked against its
# SHA-256. The files land in CACHE/files/PACKAGE/PATH. apt runs on a private configuration of its
# own (a deb-src list for bookworm, its own lists and archives in the cache), so it needs no root
# and leaves the machine's sources alone; apt checks the archive's signature and the .dsc's sums,
# the pinned sums check the files.
# Exit 0: every file is present and checked. Exit 1: something could not be fetched or checked
# (the cause on standard error).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
manifest="$here/corpus.txt"
cache=${1:-${MP3TOHTML_CORPUS:-$HOME/.cache/mp3tohtml-corpus}}
mirror=${MP3TOHTML_DEBIAN_MIRROR:-http://deb.debian.org/debian}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
files="$cache/files"

# Every file already there with its sum: nothing to fetch.
checked() {
  local package version sum path
  while read -r package version sum path; do
    [[ -z $package || $package == \#* ]] && continue
    [[ -f "$files/$package/$path" ]] || return 1
    echo "$sum  $files/$package/$path"
  done <"$manifest" | sha256sum --check --quiet --status 2>/dev/null
}
if checked; then
  echo "corpus: $(grep -vc '^#' "$manifest") files checked in $files"
  exit 0
fi

command -v apt-get >/dev/null || { echo "corpus: apt-get is needed to fetch it" >&2; exit 1; }
[[ -r $keyring ]] || { echo "corpus: $keyring is missing (debian-archive-keyring)" >&2; exit 1; }

apt="$cache/apt"
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/sources"
echo "deb-src [signed-by=$keyring] $mirror bookworm main" >"$apt/sources.list"
cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d-none";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt";
Dir::Cache::archives "$apt/archives";
APT::Sandbox::User "$(id -un)";
CONF
export APT_CONFIG="$apt/apt.conf"
apt-get -q -o Debug::NoLocking=1 update >"$apt/update.log" 2>&1 || {
  echo "corpus: apt-get update failed (see $apt/update.log)" >&2
  exit 1
}

status=0
while read -r package version; do
  work="$apt/sources/${package}_$version"
  if [[ ! -f "$work/.unpacked" ]]; then
    rm -rf "$work" && mkdir -p "$work"
    # A signature file missing on the mirror fails the command, though what it fetched was checked
    # against the .dsc; the unpacked tree and the pinned sums decide.
    (cd "$work" && apt-get -q -o Debug::NoLocking=1 source --download-only "$package=$version") \
      >"$work/fetch.log" 2>&1 || true
    dsc=$(ls "$work"/*.dsc 2>/dev/null | head -1 || true)
    origs=$(ls "$work"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' || true)
    if [[ -z $dsc || -z $origs ]]; then
      echo "corpus: could not fetch $package $version (see $work/fetch.log)" >&2
      status=1
      continue
    fi
    mkdir -p "$work/tree"
    for orig in $origs; do tar -xf "$orig" -C "$work/tree"; done
    touch "$work/.unpacked"
  fi
  while read -r p v sum path; do
    [[ $p == "$package" && $v == "$version" ]] || continue
    target="$files/$package/$path"
    mkdir -p "$(dirname "$target")"
    if [[ ! -f "$work/tree/$path" ]]; then
      echo "corpus: $path is not in $package $version" >&2
      status=1
      continue
    fi
    if [[ $(sha256sum <"$work/tree/$path" | cut -d' ' -f1) != "$sum" ]]; then
      echo "corpus: $package $version: $path does not have its pinned SHA-256" >&2
      status=1
      continue
    fi
    cp "$work/tree/$path" "$target"
  done <"$manifest"
done < <(grep -v '^#' "$manifest" | awk '{print $1, $2}' | sort -u)

if [[ $status -ne 0 ]] || ! checked; then
  echo "corpus: incomplete in $files" >&2
  exit 1
fi
echo "corpus: $(grep -vc '^#' "$manifest") files fetched and checked in $files"
