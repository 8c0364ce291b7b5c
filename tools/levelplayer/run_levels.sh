#!/usr/bin/env bash
# Plays levels of the real game headless with the level player: the game's
# standard output (query answers) feeds the player, the player's standard
# output (script lines) feeds the game through a FIFO.
#
#   run_levels.sh GAME PLAYER WORK [levelplayer arguments...]
#
# WORK is emptied and holds the data folder, the game's log (game.log) and
# the report (report.md); with LEVELS_DATA_FROM=DIR the data folder starts
# as a copy of DIR (the casual towns after the career). Exits 0 when every level passed, the game exited
# with 0 and the content audit found nothing missing, overflowing or overlapping.
set -u
game=$1 player=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/data"
if [ -n "${LEVELS_DATA_FROM:-}" ]; then cp -R "$LEVELS_DATA_FROM/." "$work/data/"; fi
fifo="$work/script.fifo"
mkfifo "$fifo"
TESSARINE_BACKEND=headless TESSARINE_SCRIPT=- TESSARINE_AUDIT=1 TESSARINE_DATA_HOME="$work/data" \
  "$game" <"$fifo" 2>"$work/game.log" | "$player" --report "$work/report.md" "$@" >"$fifo"
statuses=("${PIPESTATUS[@]}")
game_rc=${statuses[0]} player_rc=${statuses[1]}
rm -f "$fifo"
cat "$work/report.md" 2>/dev/null
rc=0
if [ "$game_rc" != 0 ]; then echo "the game exited with $game_rc (log: $work/game.log)"; rc=1; fi
if [ "$player_rc" != 0 ]; then echo "the player exited with $player_rc"; rc=1; fi
if grep -q "^MISSING " "$work/game.log"; then
  echo "the content audit found missing items:"; grep "^MISSING " "$work/game.log" | sort -u | head -20; rc=1
fi
if grep -q -E "^(OVERFLOW|OVERLAP) " "$work/game.log"; then
  echo "the content audit found texts out of their boxes or bar pages over each other:"
  grep -E "^(OVERFLOW|OVERLAP) " "$work/game.log" | sort -u | head -20; rc=1
fi
exit $rc
