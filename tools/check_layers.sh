#!/usr/bin/env bash
# Fails when a library reaches above its layer: only platform/ includes SDL,
# curl or POSIX headers, and no folder includes a header of a layer above it
# (platform < zuv32 < shell < gameplay, online < screens < app).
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
