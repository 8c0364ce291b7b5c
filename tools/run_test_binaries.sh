#!/usr/bin/env bash
# Runs every test binary of a build folder whole, its tests in a shuffled
# order, several at once, each in its own build folder as CTest runs it.
# CTest runs each test alone; this finds the tests that lean on what another
# left behind.
# The shuffle seed is TEST_SHUFFLE_SEED when given, else a new one each run;
# it is printed, and a failure names the binary and the seed.
# Usage: run_test_binaries.sh BUILD_DIR [JOBS]
set -u
build=${1:?usage: run_test_binaries.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
seed=${TEST_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
out="$build/test-binaries"
shots=$(realpath -m "$out/shots")
mkdir -p "$out"
export TESSARINE_BACKEND=headless
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

mapfile -t bins < <(find "$build/tests" -type f -executable -name 'test_*' | sort)
if [ "${#bins[@]}" -eq 0 ]; then
  echo "Test binaries: none built under $build/tests"
  exit 1
fi

# One run; the status and the time go beside the log.
run_one() {
  bin=$1
  name=$(basename "$bin")
  log="$out/$name"
  start=$(date +%s%N)
  # Pictures go apart from CTest's, which runs beside this.
  if (cd "$(dirname "$bin")" && TESS_SHOTS_DIR="$shots" "./$name" --gtest_shuffle "--gtest_random_seed=$seed") \
    >"$log.log" 2>&1; then
    echo ok >"$log.status"
  else
    echo fail >"$log.status"
  fi
  echo $((($(date +%s%N) - start) / 1000000)) >"$log.ms"
}

# The slowest of the last run start first, so the last to end is a short one.
order=()
for bin in "${bins[@]}"; do
  name=$(basename "$bin")
  ms=$(cat "$out/$name.ms" 2>/dev/null || echo 999999)
  order+=("$ms $bin")
done
mapfile -t sorted < <(printf '%s\n' "${order[@]}" | sort -rn | cut -d' ' -f2-)

echo "Test binaries: ${#bins[@]}, each run whole, shuffled with seed $seed, $jobs at once"
rm -f "$out"/*.status
start=$(date +%s)
running=0
for bin in "${sorted[@]}"; do
  run_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

fail=0
for bin in "${bins[@]}"; do
  name=$(basename "$bin")
  log="$out/$name"
  if [ "$(cat "$log.status" 2>/dev/null)" != ok ]; then
    fail=1
    echo "FAILED: $name (--gtest_shuffle --gtest_random_seed=$seed); log $log.log"
    grep -E '^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:' "$log.log" | head -20
  fi
done
secs=$(($(date +%s) - start))
if [ "$fail" -eq 0 ]; then
  echo "Test binaries: every one passed whole, shuffled (seed $seed), in $secs s"
else
  echo "Test binaries: failures above (seed $seed; again with TEST_SHUFFLE_SEED=$seed) after $secs s"
fi
exit $fail
