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
files=$(grep -oE '"file": *"[^"]+"' "$db" | sed -E 's/.*"file": *"([^"]+)"/\1/' |
  grep -E "^$root/(platform|zuv32|shell|gameplay|online|screens|app|tools|tests)/" | sort -u)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# -Wno-error: the compiler's own warnings are the build's business. The
# largest files first, one a run, so that no long one starts last.
# shellcheck disable=SC2086
ls -S $files | xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet --extra-arg=-Wno-error >"$out" 2>/dev/null
findings=$(grep -cE '^/.*:[0-9]+:[0-9]+: (warning|error):' "$out")
if [ "$findings" -gt 0 ]; then
  cat "$out"
  echo "clang-tidy: $findings findings"
  exit 1
fi
echo "clang-tidy: no finding in $(wc -w <<<"$files") files"
