#!/usr/bin/env bash
# Fails when a C++ source or header is not in the project's .clang-format style.
set -u
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "Format: clang-format not found, not checked"; exit 0; }
bad=$(git ls-files '*.cpp' '*.h' 2>/dev/null | xargs -r -P "$(nproc)" -n 40 clang-format --dry-run -Werror 2>&1 \
  | sed -n -E 's/^([^:]+):[0-9]+:[0-9]+: (error|warning).*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Out of format (fix with: clang-format -i FILE...):"
  echo "$bad"
  exit 1
fi
echo "Format: every source file in style"
