#!/usr/bin/env bash
# The benchmarks' C yardstick writes whole files for directories of any size, with its own syncs
# and with the program's.
#   bench_limit_test.sh LIMIT
set -uo pipefail
limit=$1
dir=$(mktemp -d /tmp/bench-limit-test.XXXXXX)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

# A page larger than any one buffer of filler: 500 entries make some 86 KB.
mkdir "$dir/tree" "$dir/tree/big"
for i in $(seq 1 500); do : >"$dir/tree/big/track $i.mp3"; done

# Its files hold nothing but the filler, at the sizes the header of limit.c gives.
whole() { # FILE BYTES
  [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ] && [ -z "$(tr -d x <"$1")" ]
}
for options in "--tree-write 1" "--tree-write 2" "--same-syncs --tree-write 1" "--same-syncs --tree-write 2"; do
  find "$dir/tree" -name 'index.*' -delete
  # shellcheck disable=SC2086
  out=$("$limit" $options "$dir/tree" 2>&1)
  status=$?
  if [ $status != 0 ]; then
    fail "limit $options: failed (exit status $status): $out"
    continue
  fi
  whole "$dir/tree/big/index.html" $((1619 + 170 * 500)) || fail "limit $options: the 500-entry page is not whole"
  whole "$dir/tree/index.html" $((1619 + 170)) || fail "limit $options: the top page is not whole"
  if [ "${options: -1}" = 2 ]; then
    whole "$dir/tree/big/index.m3u" $((40 * 500)) || fail "limit $options: the 500-entry playlist is not whole"
  elif [ -e "$dir/tree/big/index.m3u" ]; then
    fail "limit $options: wrote a playlist"
  fi
done

# The page of one directory does not depend on the syncs made for it.
find "$dir/tree" -name 'index.*' -delete
"$limit" "$dir/tree/big" >/dev/null || fail "limit: failed"
cp "$dir/tree/big/index.html" "$dir/plain.html"
rm "$dir/tree/big/index.html"
"$limit" --same-syncs "$dir/tree/big" >/dev/null || fail "limit --same-syncs: failed"
cmp -s "$dir/plain.html" "$dir/tree/big/index.html" || fail "limit --same-syncs: another page"
exit $failed
