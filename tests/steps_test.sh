#!/usr/bin/env bash
# The scripts' steps: one line each; a failing step's output in full, and the script stops.
set -uo pipefail
. "$1/tools/steps.sh"
failed=0
expect() { # what got wanted
  [ "$2" = "$3" ] || { printf '%s:\n got: %q\nwant: %q\n' "$1" "$2" "$3"; failed=1; }
}
out=$(step "Building" sh -c 'echo compiling a; echo compiling b >&2' 2>&1)
expect "a step that passes" "$out" "Building"

err=$(mktemp)
out=$( (step "Building" sh -c 'echo compiling a; echo "a.cpp:1: error: x" >&2; exit 3'; echo "went on") 2>"$err")
status=$?
expect "a failing step's standard output" "$out" "Building"
expect "a failing step's standard error" "$(cat "$err")" $'compiling a\na.cpp:1: error: x\nBuilding: failed (exit status 3)'
expect "a failing step's exit status" "$status" 3
rm -f "$err"
exit $failed
