#!/usr/bin/env bash
# Plays each of the given levels on its own, by the developer start, side by
# side, and prints one report of them all (WORK/report.md).
#
#   run_each.sh GAME PLAYER WORK MODE LEVEL...     (MODE: career or casual)
#
# EACH_JOBS runs at once (default the processor count). Exits 0 when every
# level passed with the game's exit status 0 and a clean audit.
set -u
game=$1 player=$2 work=$3 mode=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
export game player work mode here
one() {
  "$here/run_levels.sh" "$game" "$player" "$work/$mode$1" "--$mode" "$1" "$1" --dev-start >"$work/$mode$1.out" 2>&1
  echo "$1 $?" >>"$work/status.txt"
}
export -f one
printf '%s\n' "$@" | xargs -P "${EACH_JOBS:-$(nproc)}" -I{} bash -c 'one {}'
{
  echo "| level | result | level time (s) | expert time (s) | within expert | money at the end |"
  echo "|---|---|---|---|---|---|"
  for l in "$@"; do grep -h "^| $mode $l |" "$work/$mode$l/report.md" 2>/dev/null || echo "| $mode $l | no report | | | | |"; done
} >"$work/report.md"
cat "$work/report.md"
! grep -qv " 0$" "$work/status.txt"
