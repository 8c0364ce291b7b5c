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
# The tests compile a few files as one; each is checked on its own, with the
# flags of the file that takes it in.
tidydb="$build/tidy"
mkdir -p "$tidydb"
python3 - "$db" "$tidydb/compile_commands.json" <<'PY' || { echo "clang-tidy: $db cannot be read"; exit 1; }
import json, re, sys
entries = []
for e in json.load(open(sys.argv[1])):
    if "/Unity/unity_" not in e["file"]:
        entries.append(e)
        continue
    for src in re.findall(r'^#include "([^"]+)"', open(e["file"]).read(), re.M):
        entries.append(dict(e, file=src, command=e["command"].replace(e["file"], src)))
json.dump(entries, open(sys.argv[2], "w"), indent=0)
PY
files=$(grep -oE '"file": *"[^"]+"' "$tidydb/compile_commands.json" | sed -E 's/.*"file": *"([^"]+)"/\1/' |
  grep -E "^$root/(platform|zuv32|shell|gameplay|online|screens|app|tools|tests)/" | sort -u)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# -Wno-error: the compiler's own warnings are the build's business. The
# largest files first, one a run, so that no long one starts last.
# shellcheck disable=SC2086
ls -S $files | xargs -P "$jobs" -n 1 "$tidy" -p "$tidydb" --quiet --extra-arg=-Wno-error >"$out" 2>/dev/null
findings=$(grep -cE '^/.*:[0-9]+:[0-9]+: (warning|error):' "$out")
if [ "$findings" -gt 0 ]; then
  cat "$out"
  echo "clang-tidy: $findings findings"
  exit 1
fi
echo "clang-tidy: no finding in $(wc -w <<<"$files") files"
