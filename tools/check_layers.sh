#!/usr/bin/env bash
# Fails when a library reaches above its layer: only platform/ includes SDL,
# curl or POSIX headers, and no folder includes a header of a layer above it
# (platform < zuv32 < shell < gameplay, online < screens < app); inside
# gameplay/ and shell/ their rooms are floors in the same way, in the order
# their CMakeLists.txt give (gameplay_floors, shell_floors); calls between
# shell floors are checked by linking (the shell_floor_links target, built by
# `make layers`).
# With --calls BUILD it checks instead that each gameplay floor library built
# in BUILD uses only symbols defined on the floors below it (nm).
# Usage: check_layers.sh [--calls BUILD]
set -u
cd "$(dirname "$0")/.."
fail=0
export LC_ALL=C

# "room floor" lines of a CMake list `set(NAME a b "c d" e)` in FILE, floors
# numbered from 0; rooms in one quoted item share a floor.
read_floors() {
  sed -nE "s/^set\($2 (.*)\)$/\1/p" "$1" | grep -oE '"[^"]+"|[a-z]+' |
    awk '{gsub(/"/, ""); for (i = 1; i <= NF; i++) print $i, NR - 1}'
}
declare -A GAMEPLAY_FLOOR SHELL_FLOOR
while read -r room n; do GAMEPLAY_FLOOR[$room]=$n; done < <(read_floors gameplay/CMakeLists.txt gameplay_floors)
while read -r room n; do SHELL_FLOOR[$room]=$n; done < <(read_floors shell/CMakeLists.txt shell_floors)
gameplay_top=0
for n in "${GAMEPLAY_FLOOR[@]}"; do [ "$n" -ge "$gameplay_top" ] && gameplay_top=$((n + 1)); done
if [ "${#GAMEPLAY_FLOOR[@]}" -eq 0 ] || [ "${#SHELL_FLOOR[@]}" -eq 0 ]; then
  echo "No gameplay_floors or shell_floors list in gameplay/ or shell/CMakeLists.txt"; exit 1
fi
# A gameplay room's floor; "." (the files directly in gameplay/) is the top.
gameplay_floor() {
  if [ "$1" = . ]; then echo "$gameplay_top"; else echo "${GAMEPLAY_FLOOR[$1]:--1}"; fi
}
shell_floor() { echo "${SHELL_FLOOR[$1]:--1}"; }

# Calls: each gameplay floor is a library of its own (gameplay_<room>, and
# gameplay on top) and may use only symbols defined on the floors below it.
if [ "${1:-}" = --calls ]; then
  libdir=${2:?usage: check_layers.sh --calls BUILD}/gameplay
  gameplay_lib_floor() {
    if [ "$1" = gameplay ]; then gameplay_floor .; else gameplay_floor "${1#gameplay_}"; fi
  }
  command -v nm >/dev/null || { echo "Gameplay calls: nm is missing (binutils)"; exit 1; }
  for room in "${!GAMEPLAY_FLOOR[@]}" .; do
    lib=gameplay_$room; [ "$room" = . ] && lib=gameplay
    [ -f "$libdir/lib$lib.a" ] || { echo "Gameplay calls: $libdir/lib$lib.a is not built"; exit 1; }
  done
  defs=$(mktemp)
  trap 'rm -f "$defs"' EXIT
  for a in "$libdir"/libgameplay*.a; do
    lib=$(basename "$a" .a); lib=${lib#lib}
    nm --defined-only "$a" 2>/dev/null | awk -v l="$lib" 'NF==3 && $2 ~ /^[TDBR]$/ {print $3, l}'
  done | sort -u >"$defs"
  for a in "$libdir"/libgameplay*.a; do
    lib=$(basename "$a" .a); lib=${lib#lib}; f=$(gameplay_lib_floor "$lib")
    if [ "$f" -lt 0 ]; then echo "Gameplay library without a floor (gameplay_floors in gameplay/CMakeLists.txt): $lib"; fail=1; continue; fi
    while read -r sym owner; do
      of=$(gameplay_lib_floor "$owner")
      if [ "$owner" != "$lib" ] && [ "$of" -ge "$f" ]; then
        echo "Gameplay call break: $lib uses $(c++filt "$sym" 2>/dev/null || echo "$sym"), defined in $owner"; fail=1
      fi
    done < <(nm --undefined-only "$a" 2>/dev/null | awk 'NF>=2 {print $NF}' | sort -u | join - "$defs")
  done
  [ $fail -eq 0 ] && echo "Gameplay calls: every floor calls only down ($(ls "$libdir"/libgameplay*.a | wc -l) libraries)"
  exit $fail
fi

sys='SDL|curl/|unistd\.h|sys/|pthread\.h|fcntl\.h|dirent\.h|dlfcn\.h|arpa/|netinet/|netdb\.h|poll\.h|termios\.h|spawn\.h|semaphore\.h'
hits=$(grep -rn -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($sys)" zuv32 shell gameplay online screens app 2>/dev/null)
if [ -n "$hits" ]; then
  echo "Platform headers outside platform/:"; echo "$hits"; fail=1
fi

rank() {
  case "$1" in
    platform) echo 0 ;; zuv32) echo 1 ;; shell) echo 2 ;; gameplay|online) echo 3 ;;
    screens) echo 4 ;; app) echo 5 ;; *) echo -1 ;;
  esac
}
for top in platform zuv32 shell gameplay online screens; do
  r=$(rank "$top")
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    target=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$line")
    tr=$(rank "$target")
    if [ "$tr" -gt "$r" ] || { [ "$tr" -eq "$r" ] && [ "$target" != "$top" ]; }; then
      echo "Layer break: $line"; fail=1
    fi
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9]+/' "$top" 2>/dev/null)
done

# Inside gameplay/ the rooms are floors, each calling only down (rooms on one
# floor do not include each other); files directly in gameplay/ are the top.
while IFS= read -r line; do
  [ -z "$line" ] && continue
  file=${line%%:*}
  room=$(sed -E 's#^gameplay/([^/]+)/.*#\1#; s#^gameplay/[^/]+$#.#' <<<"$file")
  target=$(sed -E 's#.*"gameplay/([^/"]+)/.*#\1#; s#.*"gameplay/[^/"]+"$#.#' <<<"${line#*:*:}")
  fr=$(gameplay_floor "$room"); tf=$(gameplay_floor "$target")
  if [ "$fr" -lt 0 ] || [ "$tf" -lt 0 ]; then
    echo "Gameplay room without a floor (name it in gameplay_floors, gameplay/CMakeLists.txt): $line"; fail=1
  elif [ "$tf" -gt "$fr" ] || { [ "$tf" -eq "$fr" ] && [ "$target" != "$room" ]; }; then
    echo "Gameplay floor break: $line"; fail=1
  fi
done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"gameplay/' gameplay 2>/dev/null)

# Inside shell/ the rooms are floors too, each including only down.
while IFS= read -r line; do
  [ -z "$line" ] && continue
  file=${line%%:*}
  room=$(sed -E 's#^shell/([^/]+)/.*#\1#; s#^shell/[^/]+$#.#' <<<"$file")
  target=$(sed -E 's#.*"shell/([^/"]+)/.*#\1#; s#.*"shell/[^/"]+"$#.#' <<<"${line#*:*:}")
  fr=$(shell_floor "$room"); tf=$(shell_floor "$target")
  if [ "$fr" -lt 0 ] || [ "$tf" -lt 0 ]; then
    echo "Shell room without a floor (name it in shell_floors, shell/CMakeLists.txt): $line"; fail=1
  elif [ "$tf" -gt "$fr" ] || { [ "$tf" -eq "$fr" ] && [ "$target" != "$room" ]; }; then
    echo "Shell floor break: $line"; fail=1
  fi
done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"shell/' shell 2>/dev/null)
# Every room folder is on a floor.
for dir in shell/*/; do
  room=$(basename "$dir")
  [ "$(shell_floor "$room")" -ge 0 ] || { echo "Shell room $room is not in shell_floors (shell/CMakeLists.txt)"; fail=1; }
done
for dir in gameplay/*/; do
  room=$(basename "$dir")
  [ "$(gameplay_floor "$room")" -ge 0 ] || { echo "Gameplay room $room is not in gameplay_floors (gameplay/CMakeLists.txt)"; fail=1; }
done

# Links: a library's CMake dependencies name no library of a higher layer.
for list in $(find platform zuv32 shell gameplay online screens -name CMakeLists.txt); do
  top=${list%%/*}; r=$(rank "$top")
  for dep in shell gameplay online screens; do
    dr=$(rank "$dep")
    if grep -Eq "(^|[[:space:]\(])$dep([[:space:]\)]|$)" <(grep -v '^[[:space:]]*#' "$list" | sed -E 's/tess_library\([a-z_0-9]+//'); then
      if [ "$dr" -gt "$r" ] || { [ "$dr" -eq "$r" ] && [ "$dep" != "$top" ]; }; then
        echo "Link break: $list names $dep"; fail=1
      fi
    fi
  done
done

[ $fail -eq 0 ] && echo "Layers: no break"
exit $fail
