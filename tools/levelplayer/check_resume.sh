#!/usr/bin/env bash
# Plays a level twice with a save in its middle and checks that the save
# holds the whole level: (a) Save and Quit, then Continue in the same run of
# the game; (b) Save and Quit, the game exits, and a second run over the
# same data folder continues; (a) and (b) run side by side. Both must pass
# the run_levels.sh checks and end the level the same way (result, level
# time, money at the end).
#
#   check_resume.sh GAME PLAYER WORK LEVEL-ARGS... --save-at MS
#
# WORK is emptied and holds a/ (the run that continues), b-save/ (the run
# that exits at the save) and b/ (the second run).
set -u
game=$1 player=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
run="$here/run_levels.sh"
rm -rf "$work"
mkdir -p "$work"
rc=0
# (a) and (b) run side by side.
"$run" "$game" "$player" "$work/a" "$@" >"$work/a.out" 2>&1 &
pid_a=$!
(
  "$run" "$game" "$player" "$work/b-save" "$@" --exit-after-save >"$work/b-save.out" 2>&1 || exit 1
  LEVELS_DATA_FROM="$work/b-save/data" "$run" "$game" "$player" "$work/b" "$@" --continue >"$work/b.out" 2>&1
) &
pid_b=$!
wait $pid_a || rc=1
wait $pid_b || rc=1
echo "== (a) save and continue in the same run"
cat "$work/a.out"
echo "== (b) save, exit, continue in a new run"
cat "$work/b-save.out" "$work/b.out" 2>/dev/null
# The report rows: level, result, level time, expert time, within, money.
row_a=$(grep '^| c' "$work/a/report.md" 2>/dev/null | tail -1)
row_b=$(grep '^| c' "$work/b/report.md" 2>/dev/null | tail -1)
echo "a: ${row_a:-no row}"
echo "b: ${row_b:-no row}"
key() { awk -F'|' '{ gsub(/ /, "", $2); gsub(/ /, "", $3); gsub(/ /, "", $4); gsub(/ /, "", $7); print $2, $3, $4, $7 }'; }
if [ -z "$row_a" ] || [ -z "$row_b" ]; then
  echo "a run has no report row"; rc=1
elif [ "$(echo "$row_a" | key)" != "$(echo "$row_b" | key)" ]; then
  echo "the two runs disagree (result, level time or money)"; rc=1
fi
if ! grep -q "^levelplayer: saved" "$work/a.out"; then
  echo "(a) ended the level before its save point"; rc=1
fi
[ $rc = 0 ] && echo "resume check passed" || echo "resume check FAILED"
exit $rc
