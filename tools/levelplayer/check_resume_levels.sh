#!/usr/bin/env bash
# Runs check_resume.sh for every level of the given reports (run_levels.sh's
# report.md), side by side: each level by the developer start, with its save
# at half the level time the report gives (half its passing time, or half
# its limit for a level lost on time). Casual towns first open the career
# (--open-career), so an empty data folder can reach Play Casual.
#
#   check_resume_levels.sh GAME PLAYER WORK REPORT...
#
# RESUME_JOBS checks run at once (default half the processors: each check
# plays its two ways side by side). WORK is emptied; WORK/<level>/
# and WORK/<level>.out hold each check. Exits 0 when every check passed.
set -u
game=$1 player=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
# "career 4 22600" lines: mode, level, save point (ms).
for report in "$@"; do
  awk -F'|' '/^\| (career|casual) [0-9]+ / {
    split($2, l, " "); t = $4; gsub(/ /, "", t);
    ms = int(t * 1000 / 2); if (ms < 1000) ms = 1000;
    print l[1], l[2], ms }' "$report"
done >"$work/levels.txt"
if [ ! -s "$work/levels.txt" ]; then
  echo "no level rows in: $*"
  exit 1
fi
export game player work here
one() {
  mode=$1 level=$2 ms=$3
  extra=()
  [ "$mode" = casual ] && extra=(--open-career)
  "$here/check_resume.sh" "$game" "$player" "$work/$mode$level" "--$mode" "$level" "$level" "${extra[@]}" \
    --dev-start --save-at "$ms" >"$work/$mode$level.out" 2>&1
}
export -f one
jobs=${RESUME_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ <"$work/levels.txt"
rc=0
# result, level time and money of a report row
brief() { awk -F'|' '{ gsub(/^ +| +$/, "", $3); gsub(/ /, "", $4); gsub(/ /, "", $7); print $3 ", " $4 " s, " $7 }'; }
echo "| level | save at (s) | continued in the same run | continued in a new run | check |"
echo "|---|---|---|---|---|"
while read -r mode level ms; do
  out="$work/$mode$level.out"
  a=$(sed -n 's/^a: //p' "$out" | grep '^|' | brief)
  b=$(sed -n 's/^b: //p' "$out" | grep '^|' | brief)
  if grep -q "^resume check passed" "$out"; then
    verdict=passed
  elif [ -n "$a" ] && [ "$a" = "$b" ]; then
    verdict="FAILED (the rows agree; a run did not pass)"; rc=1
  else
    verdict="FAILED (the rows disagree)"; rc=1
  fi
  echo "| $mode $level | $((ms / 1000)).$(((ms % 1000) / 100)) | ${a:-none} | ${b:-none} | $verdict |"
done <"$work/levels.txt"
exit $rc
