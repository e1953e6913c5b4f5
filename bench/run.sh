#!/usr/bin/env bash
# Times the command line against the job's plain C limit (bench/limit.c) and against the page a
# user would make with tree instead, on directories of 1,000, 10,000 and 100,000 files, and its
# start-up against a C program that only prints a line (shown, not a goal: the program links
# TagLib and the shared C++ runtime, which cost it 1-2 ms). Prints the tables and the goals'
# checks.
#   bench/run.sh            ROUNDS=11 by default (three times as many below 100,000 files, where a
#                           round is cheap and a busy machine shows most); SIZES="1000 10000 100000";
#                           BENCH_DATA=build/bench-data; MICRO=0 leaves out the micro benchmarks;
#                           ACCURATE_UP_TO=10000: sizes up to this also time --accurate-info
#   AGAINST="REV..."        also builds each git revision's command line (build/bench-REV) and
#                           times it in the same rounds as this tree's, then prints them side by side
# Everything runs on a warm cache: each command runs once untimed before the timed rounds, and the
# rounds are interleaved, each in its own shuffled order (A C E B D, B A D E C, ...), medians reported.
set -euo pipefail
. "$(dirname "$0")/build.sh" mp3tohtml limit hello make_bench_files timeit mp3tohtml_bench

build_cli "$build"

# The revisions to compare with, each built from its own tree under build/.
against=()
for rev in ${AGAINST:-}; do
  build_revision "$rev"
  against+=("$revision")
done

data=${BENCH_DATA:-$here/build/bench-data}
rounds=${ROUNDS:-11}
sizes=${SIZES:-"1000 10000 100000"}
cli=$build/src/cli/mp3tohtml
limit=$build/bench/limit
timeit=$build/bench/timeit
accurate_up_to=${ACCURATE_UP_TO:-10000}
mkdir -p "$data"
export SOURCE_DATE_EPOCH=1700000000  # the same creation line in every page

cores=$(nproc)
echo "mp3tohtml benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), nproc $cores, $rounds rounds ($((rounds * 3)) below 100,000 files), $(uname -r)"
echo

# The command line of each run: "RUN" for this tree's program, "RUN@REV" for a revision's.
argv_of() {
  local run=${1%@*} program=$cli
  [ "$run" != "$1" ] && program=$here/build/bench-${1#*@}/src/cli/mp3tohtml
  case $run in
    defaults) argv=("$program" "$dir") ;;
    all) argv=("$program" --id3-popup --bitrate "$dir") ;;
    accurate) argv=("$program" --id3-popup --bitrate --accurate-info "$dir") ;;
    limit) argv=("$limit" "$dir") ;;
    limit-all) argv=("$limit" --all "$dir") ;;
    tree) argv=(tree -H . -s -o "$tree_out" "$dir") ;;
  esac
}

declare -A median peak round_peak names_bytes page_bytes column
for n in $sizes; do
  dir=$data/$n
  bench_files "$dir" "$n"
  names_bytes[$n]=$(cut -d' ' -f3 "$dir.stamp")
  tree_out=$data/tree-$n.html

  # One name per command, in the order timeit gets them; a revision's runs beside this tree's.
  program_runs=(defaults all)
  [ "$n" -le "$accurate_up_to" ] && program_runs+=(accurate)
  runs=()
  for run in "${program_runs[@]}"; do
    runs+=("$run")
    for id in "${against[@]}"; do runs+=("$run@$id"); done
  done
  runs+=(limit limit-all tree)
  size_rounds=$rounds
  [ "$n" -lt 100000 ] && size_rounds=$((rounds * 3))
  commands=()
  for run in "${runs[@]}"; do
    argv_of "$run"
    [ ${#commands[@]} -gt 0 ] && commands+=(:::)
    commands+=("${argv[@]}")
  done
  mapfile -t lines < <(TIMEIT_ROUNDS=$data/rounds-$n.txt "$timeit" "$size_rounds" "${commands[@]}")
  for i in "${!runs[@]}"; do
    column[$n,${runs[$i]}]=$((i + 1))
    median[$n,${runs[$i]}]=$(cut -d' ' -f1 <<<"${lines[$i]}")
    round_peak[$n,${runs[$i]}]=$(cut -d' ' -f3 <<<"${lines[$i]}")
  done

  # Peak memory as GNU time reports it and the page's size, one untimed run each.
  for run in "${program_runs[@]}" limit limit-all tree; do
    argv_of "$run"
    peak[$n,$run]=$(/usr/bin/time -f %M "${argv[@]}" 2>&1 >/dev/null | tail -1)
    page=$dir/index.html
    [ "$run" = tree ] && page=$tree_out
    page_bytes[$n,$run]=$(stat -c %s "$page")
  done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

printf '%-8s %-48s %10s %9s %8s %12s %11s\n' files run "median ms" "/ limit" "/ tree" "peak RSS KB" "page bytes"
for n in $sizes; do
  for run in defaults all accurate limit limit-all tree; do
    [ -n "${median[$n,$run]:-}" ] || continue
    case $run in
      defaults) label="mp3tohtml (defaults)"; base=limit ;;
      all) label="mp3tohtml --id3-popup --bitrate"; base=limit-all ;;
      accurate) label="mp3tohtml --id3-popup --bitrate --accurate-info"; base=limit-all ;;
      limit) label="limit (defaults)"; base=limit ;;
      limit-all) label="limit --all"; base=limit-all ;;
      tree) label="tree -H . -s"; base= ;;
    esac
    t=${median[$n,$run]}
    to_limit=-
    [ -n "$base" ] && to_limit=$(ratio "$t" "${median[$n,$base]}")
    printf '%-8s %-48s %10s %9s %8s %12s %11s\n' "$n" "$label" "$(ms "$t")" "$to_limit" \
      "$(ratio "$t" "${median[$n,tree]}")" "${peak[$n,$run]}" "${page_bytes[$n,$run]}"
  done
done
echo

# The quartiles of this tree's time over a revision's, taken round by round: the spread of the
# ratio the medians give, with most of the machine's drift between rounds taken out.
paired() {
  awk -v a="$2" -v b="$3" '{ print $a / $b }' "$data/rounds-$1.txt" | sort -g |
    awk '{ r[NR] = $1 } END { q = int((NR + 3) / 4); printf "%.2f-%.2f", r[q], r[NR + 1 - q] }'
}

# This tree against each revision, timed in the same rounds; peak RSS is the largest of the rounds.
if [ ${#against[@]} -gt 0 ]; then
  printf '%-8s %-10s %10s %12s' files run "this ms" "this RSS KB"
  for id in "${against[@]}"; do printf ' %12s %9s %11s %12s' "$id ms" "/ $id" "paired IQR" "$id RSS KB"; done
  echo
  for n in $sizes; do
    for run in defaults all accurate; do
      [ -n "${median[$n,$run]:-}" ] || continue
      printf '%-8s %-10s %10s %12s' "$n" "$run" "$(ms "${median[$n,$run]}")" "${round_peak[$n,$run]}"
      for id in "${against[@]}"; do
        printf ' %12s %9s %11s %12s' "$(ms "${median[$n,$run@$id]}")" \
          "$(ratio "${median[$n,$run]}" "${median[$n,$run@$id]}")" \
          "$(paired "$n" "${column[$n,$run]}" "${column[$n,$run@$id]}")" "${round_peak[$n,$run@$id]}"
      done
      echo
    done
  done
  echo
fi

startup_rounds=$((rounds * 40))
mapfile -t lines < <("$timeit" "$startup_rounds" "$build/bench/hello" ::: "$cli" --version)
hello=$(cut -d' ' -f1 <<<"${lines[0]}")
version=$(cut -d' ' -f1 <<<"${lines[1]}")
printf 'start-up (%d runs each, median): hello %s ms, mp3tohtml --version %s ms, difference %s ms\n' \
  "$startup_rounds" "$(ms "$hello")" "$(ms "$version")" "$(ms "$(awk -v a="$version" -v b="$hello" 'BEGIN { print a - b }')")"
echo

# The goals, each checked on this run's figures.
verdict() { if awk "BEGIN { exit !($1) }"; then echo reached; else echo "NOT reached"; fi; }
goal() { printf '  %-72s %s\n' "$1" "$2"; }
echo "goals (nproc $cores):"
largest=${sizes##* }
middle=$(awk '{ print $(NF > 1 ? NF - 1 : 1) }' <<<"$sizes")
bound=0.8
[ "$cores" -lt 4 ] && bound=1.0
r=$(ratio "${median[$largest,all]}" "${median[$largest,limit-all]}")
goal "$largest files, every option on: $r x limit (<= $bound)" "$(verdict "$r <= $bound")"
r=$(ratio "${median[$largest,defaults]}" "${median[$largest,limit]}")
goal "$largest files, defaults: $r x limit (<= 1.0)" "$(verdict "$r <= 1.0")"
r1=$(ratio "${median[$middle,defaults]}" "${median[$middle,limit]}")
r2=$(ratio "${median[$middle,all]}" "${median[$middle,limit-all]}")
goal "$middle files: defaults $r1 x, every option $r2 x limit (<= 1.3)" "$(verdict "$r1 <= 1.3 && $r2 <= 1.3")"
worst=0
for n in $sizes; do
  for run in defaults all; do
    worst=$(awk -v w="$worst" -v r="$(ratio "${median[$n,$run]}" "${median[$n,tree]}")" 'BEGIN { print (r > w ? r : w) }')
  done
done
goal "faster than tree -H -s everywhere: slowest $worst x tree (< 1)" "$(verdict "$worst < 1")"
smallest=${sizes%% *}
allowance=$(( (2 * ${names_bytes[$largest]} + 4 * 1024 * 1024) / 1024 ))
for run in defaults all; do
  grown=$(( ${peak[$largest,$run]} - ${peak[$smallest,$run]} ))
  goal "memory ($run): RSS at $largest - at $smallest = $grown KB (<= $allowance KB)" "$(verdict "$grown <= $allowance")"
done

if [ "${MICRO:-1}" != 0 ]; then
  echo
  echo "micro benchmarks:"
  "$build/bench/mp3tohtml_bench" --benchmark_min_time=0.2 2>/dev/null | grep '^BM_'
fi
