# Sourced by the scripts. step TITLE COMMAND...: prints TITLE, the step's one line, and runs
# COMMAND with its output held back; when COMMAND fails, that output is shown in full on standard
# error and the script stops with COMMAND's status.
step() {
  local title=$1 log status=0
  shift
  echo "$title"
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "$title: failed (exit status $status)" >&2
  fi
  rm -f "$log"
  [ "$status" -eq 0 ] || exit "$status"
}
