#!/usr/bin/env bash
# Fails when a library reaches above its layer: only platform/ includes SDL,
# curl or POSIX headers, and no folder includes a header of a layer above it
# (platform < zuv32 < shell < gameplay, online < screens < app); inside
# gameplay/ and shell/ their rooms are floors in the same way (gameplay_floor
# and shell_floor below); calls between shell floors are checked by linking
# (the shell_floor_links target, built by `make layers`).
set -u
cd "$(dirname "$0")/.."
fail=0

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
gameplay_floor() {
  case "$1" in
    core) echo 0 ;; levels) echo 1 ;; houses) echo 2 ;; effects) echo 3 ;; people) echo 4 ;;
    resources) echo 5 ;; map) echo 6 ;; goals) echo 7 ;; market) echo 8 ;; bar) echo 9 ;;
    signs|mail|tutorial) echo 10 ;; play) echo 11 ;; .) echo 12 ;; *) echo -1 ;;
  esac
}
while IFS= read -r line; do
  [ -z "$line" ] && continue
  file=${line%%:*}
  room=$(sed -E 's#^gameplay/([^/]+)/.*#\1#; s#^gameplay/[^/]+$#.#' <<<"$file")
  target=$(sed -E 's#.*"gameplay/([^/"]+)/.*#\1#; s#.*"gameplay/[^/"]+"$#.#' <<<"${line#*:*:}")
  fr=$(gameplay_floor "$room"); tf=$(gameplay_floor "$target")
  if [ "$fr" -lt 0 ] || [ "$tf" -lt 0 ]; then
    echo "Gameplay room without a floor (name it in tools/check_layers.sh): $line"; fail=1
  elif [ "$tf" -gt "$fr" ] || { [ "$tf" -eq "$fr" ] && [ "$target" != "$room" ]; }; then
    echo "Gameplay floor break: $line"; fail=1
  fi
done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"gameplay/' gameplay 2>/dev/null)

# Inside shell/ the rooms are floors too, each including only down; keep in
# step with shell_floors in shell/CMakeLists.txt.
shell_floor() {
  case "$1" in
    text|log|gameutil) echo 0 ;; settings) echo 1 ;; users) echo 2 ;; saves) echo 3 ;; cues) echo 4 ;;
    logics) echo 5 ;; gamemgr) echo 6 ;; dialogs) echo 7 ;; entry) echo 8 ;; *) echo -1 ;;
  esac
}
while IFS= read -r line; do
  [ -z "$line" ] && continue
  file=${line%%:*}
  room=$(sed -E 's#^shell/([^/]+)/.*#\1#; s#^shell/[^/]+$#.#' <<<"$file")
  target=$(sed -E 's#.*"shell/([^/"]+)/.*#\1#; s#.*"shell/[^/"]+"$#.#' <<<"${line#*:*:}")
  fr=$(shell_floor "$room"); tf=$(shell_floor "$target")
  if [ "$fr" -lt 0 ] || [ "$tf" -lt 0 ]; then
    echo "Shell room without a floor (name it in tools/check_layers.sh and shell/CMakeLists.txt): $line"; fail=1
  elif [ "$tf" -gt "$fr" ] || { [ "$tf" -eq "$fr" ] && [ "$target" != "$room" ]; }; then
    echo "Shell floor break: $line"; fail=1
  fi
done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"shell/' shell 2>/dev/null)
# The shell's floors in CMake are the same as here, in the same order.
cmake_floors=""; n=0
while IFS= read -r group; do
  for room in ${group//\"/}; do
    [ "$(shell_floor "$room")" != "$n" ] && { echo "Shell room $room is on floor $n in shell/CMakeLists.txt"; fail=1; }
    cmake_floors+="$room"$'\n'
  done
  n=$((n + 1))
done < <(sed -nE 's/^set\(shell_floors (.*)\)$/\1/p' shell/CMakeLists.txt | grep -oE '"[^"]+"|[a-z]+')
for dir in shell/*/; do
  room=$(basename "$dir")
  grep -qx "$room" <<<"$cmake_floors" || { echo "Shell room $room is not in shell_floors (shell/CMakeLists.txt)"; fail=1; }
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

# Calls: each gameplay floor is a library of its own (gameplay/CMakeLists.txt)
# and may use only symbols defined on the floors below it. Checked on the
# libraries of the newest build folder; skipped when none is built.
gameplay_lib_floor() {
  case "$1" in
    gameplay_core) echo 0 ;; gameplay_levels) echo 1 ;; gameplay_houses) echo 2 ;; gameplay_effects) echo 3 ;;
    gameplay_people) echo 4 ;; gameplay_resources) echo 5 ;; gameplay_map) echo 6 ;; gameplay_goals) echo 7 ;;
    gameplay_market) echo 8 ;; gameplay_bar) echo 9 ;; gameplay_signs|gameplay_mail|gameplay_tutorial) echo 10 ;;
    gameplay_play) echo 11 ;; gameplay) echo 12 ;; *) echo -1 ;;
  esac
}
export LC_ALL=C
libdir=$(ls -dt build*/gameplay 2>/dev/null | while read -r d; do [ -f "$d/libgameplay_core.a" ] && echo "$d"; done | head -1)
if [ -z "$libdir" ] || ! command -v nm >/dev/null; then
  echo "Gameplay calls: no built floor libraries, not checked"
else
  defs=$(mktemp)
  for a in "$libdir"/libgameplay*.a; do
    lib=$(basename "$a" .a); lib=${lib#lib}
    nm --defined-only "$a" 2>/dev/null | awk -v l="$lib" 'NF==3 && $2 ~ /^[TDBR]$/ {print $3, l}'
  done | sort -u >"$defs"
  for a in "$libdir"/libgameplay*.a; do
    lib=$(basename "$a" .a); lib=${lib#lib}; f=$(gameplay_lib_floor "$lib")
    if [ "$f" -lt 0 ]; then echo "Gameplay library without a floor (name it in tools/check_layers.sh): $lib"; fail=1; continue; fi
    while read -r sym owner; do
      of=$(gameplay_lib_floor "$owner")
      if [ "$owner" != "$lib" ] && [ "$of" -ge "$f" ]; then
        echo "Gameplay call break: $lib uses $(c++filt "$sym" 2>/dev/null || echo "$sym"), defined in $owner"; fail=1
      fi
    done < <(nm --undefined-only "$a" 2>/dev/null | awk 'NF>=2 {print $NF}' | sort -u | join - "$defs")
  done
  rm -f "$defs"
fi

[ $fail -eq 0 ] && echo "Layers: no break"
exit $fail
