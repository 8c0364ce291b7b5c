#!/usr/bin/env bash
# clang-tidy with the project's .clang-tidy over every source of the tree that
# the build compiles (its compile_commands.json), files side by side; fails on
# any finding. Usage: run_tidy.sh [build folder] [jobs]
set -u
cd "$(dirname "$0")/.."
build=${1:-build-test}
jobs=${2:-$(nproc)}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) || { echo "clang-tidy is missing: make deps installs it"; exit 1; }
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "No $db: configure $build with CMAKE_EXPORT_COMPILE_COMMANDS=ON"; exit 1; }

root=$PWD
sources=$(grep -oE '"file": *"[^"]+"' "$db" | sed -E 's/.*"file": *"([^"]+)"/\1/' | sort -u)
files=$(grep -E "^$root/(platform|zuv32|shell|gameplay|online|screens|app|tools|tests)/" <<<"$sources")
# A test folder's files compile as one: they are checked as they are compiled,
# each file's findings told under its own name, with the tests' checks
# (tests/.clang-tidy: no static analyzer) and the tests' files shown beside the
# headers the project's filter shows. The test framework's headers are then
# read once for the folder, not once a file.
units=$(grep -E '/Unity/unity_[0-9]+_cxx\.cxx$' <<<"$sources" |
  while read -r u; do grep -qE "^#include \"$root/tests/" "$u" && echo "$u"; done)
tested=$(for u in $units; do sed -n -E 's/^#include "([^"]+)"$/\1/p' "$u"; done)
filter=$(sed -n -E "s/^HeaderFilterRegex: *'(.*)'$/\1/p" .clang-tidy)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# -Wno-error: the compiler's own warnings are the build's business. The
# folders first, then the largest files, one a run, so that no long one
# starts last.
check() {
  case $1 in
    */Unity/unity_*)
      "$tidy" -p "$build" --quiet --extra-arg=-Wno-error --config-file="$root/.clang-tidy" --checks=-clang-analyzer-* \
        --header-filter="$filter|^$root/tests/.*\.cpp\$" "$1" ;;
    *) "$tidy" -p "$build" --quiet --extra-arg=-Wno-error "$1" ;;
  esac
}
export -f check
export tidy build root filter
# shellcheck disable=SC2086
{ [ -n "$units" ] && echo "$units"; [ -n "$files" ] && ls -S $files; } |
  xargs -P "$jobs" -n 1 bash -c 'check "$0"' >"$out" 2>/dev/null
findings=$(grep -cE '^/.*:[0-9]+:[0-9]+: (warning|error):' "$out")
if [ "$findings" -gt 0 ]; then
  cat "$out"
  echo "clang-tidy: $findings findings"
  exit 1
fi
echo "clang-tidy: no finding in $(($(wc -w <<<"$files") + $(wc -w <<<"$tested"))) files" \
  "($(wc -w <<<"$tested") of them tests, checked in $(wc -w <<<"$units") folders)"
