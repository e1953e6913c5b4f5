#!/usr/bin/env bash
# The core's layers, lowest first: a core source includes headers of its own layer and of the
# layers below it, and nothing of the platform, the windows, the command line or Qt.
set -euo pipefail
core="$1/src/core"
layers=(threads text listing options metadata ports generator watch app)

level() {
  local i
  for i in "${!layers[@]}"; do
    if [[ ${layers[$i]} == "$1" ]]; then echo "$i"; return; fi
  done
  echo -1
}

failed=0
for dir in "$core"/*/; do
  layer=$(basename "$dir")
  own=$(level "$layer")
  if (( own < 0 )); then
    echo "src/core/$layer is no layer: add it to the list in $0 and to src/core/CMakeLists.txt"
    failed=1
    continue
  fi
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include *[<"]([^/>"]*).*/\1/' <<<"${line#*:}")
    case $included in
      platform|ui|cli|gui|Q*) echo "${file#"$1"/}: includes $included, outside the core"; failed=1; continue ;;
    esac
    other=$(level "$included")
    if (( other > own )); then
      echo "${file#"$1"/}: $layer includes $included, a layer above it"
      failed=1
    fi
  done < <(grep -H -E '^#include *[<"]' "$dir"*.h "$dir"*.cpp 2>/dev/null | grep -E '#include *("[a-z_]+/|<Q)')
done
exit $failed
