#!/bin/bash
# Runs every built fuzzer, several at once, each on a fresh working copy of its
# seeds, with the libFuzzer options given (and those of the target's own
# fuzz_<name>.options beside its source, one a line); prints one line per
# target with its runs, runs per second and coverage. Any finding fails,
# after all have run.
# Usage: run_fuzzers.sh BUILD_DIR JOBS OPTIONS...
build=$1; jobs=$2; shift 2
src=$(dirname "$0")
ls "$build"/tests/fuzz/fuzz_* 2>/dev/null | while read -r f; do [ -f "$f" ] && [ -x "$f" ] && echo "$f"; done >"$build/fuzzers.txt"
run_one() {
  f=$1; shift
  n=$(basename "$f")
  corpus="$build/corpus/$n"
  rm -rf "$corpus"; mkdir -p "$corpus"
  [ -d "$src/corpus/$n" ] && cp -r "$src/corpus/$n/." "$corpus/"
  own=()
  [ -f "$src/$n.options" ] && mapfile -t own < <(grep -v '^#' "$src/$n.options" | grep .)
  start=$(date +%s%N)
  if "$f" "$@" "${own[@]}" -print_final_stats=1 -artifact_prefix="$build/$n-" "$corpus" >"$build/$n.log" 2>&1; then
    echo ok >"$build/$n.status"
  else
    echo fail >"$build/$n.status"
  fi
  echo $(( ($(date +%s%N) - start) / 1000000 )) >"$build/$n.ms"
}


fail=0
# Start up to $jobs at once.
running=0
for f in $(cat "$build/fuzzers.txt"); do
  run_one "$f" "$@" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
for f in $(cat "$build/fuzzers.txt"); do
  n=$(basename "$f")
  runs=$(grep -m1 "stat::number_of_executed_units" "$build/$n.log" | awk '{print $2}')
  last=$(grep -E "^#[0-9]+" "$build/$n.log" | grep -E "cov: " | tail -1)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  ms=$(cat "$build/$n.ms" 2>/dev/null)
  rate=?
  [ -n "$runs" ] && [ -n "$ms" ] && [ "$ms" -gt 0 ] && rate=$((runs * 1000 / ms))
  if [ "$(cat "$build/$n.status" 2>/dev/null)" = ok ]; then
    printf '%-24s runs %-9s runs/s %-8s cov %-6s ft %s\n' "$n" "${runs:-?}" "$rate" "${cov:-?}" "${ft:-?}"
  else
    printf '%-24s FAILED\n' "$n"
    grep -m1 -E "ERROR|runtime error|deadly signal" "$build/$n.log"
    tail -25 "$build/$n.log"
    fail=1
  fi
done
exit $fail
