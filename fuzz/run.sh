#!/usr/bin/env bash
# Runs every fuzz target of a built fuzz directory at once for SECONDS each, starting from the
# seed corpus; exits non-zero when any target finds a crash, a leak, a hang (10 s on one input)
# or a broken invariant.
# usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work"
"$build/fuzz/fuzz_seeds" "$work/seeds"

pids=()
names=()
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  mkdir -p "$work/corpus-$name"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/$name-" \
    "$work/corpus-$name" "$work/seeds/$name" >"$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: ok, $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$work/${names[$i]}.log" | grep -Eo '[0-9]+$') runs"
  else
    echo "fuzz ${names[$i]}: FAILED (log: $work/${names[$i]}.log)"
    tail -n 40 "$work/${names[$i]}.log"
    failed=1
  fi
done
exit "$failed"
