#!/usr/bin/env bash
# The core's layers, lowest first: a core source, in any folder of its layer, includes headers of its
# own layer and of the layers below it, and nothing of the platform, the windows, the command line or Qt.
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
  done < <(grep -rH -E --include='*.h' --include='*.cpp' '^#include *[<"]' "$dir" | grep -E '#include *("[a-z_]+/|<Q)')
done

# Inside the generator: the page layouts, the run of pages and the facts each have a folder; what
# the generator keeps at its top (the text writers, the page and playlist writers) uses none of them.
for file in "$core"/generator/*.h "$core"/generator/*.cpp; do
  if grep -n -E '#include *"generator/(layout|run|facts)/' "$file"; then
    echo "${file#"$1"/}: the generator's shared part includes one of its folders"
    failed=1
  fi
done
for dir in "$core"/generator/*/; do
  case $(basename "$dir") in
    layout|run|facts) ;;
    *) echo "src/core/generator/$(basename "$dir") is no part of the generator: add it to $0"; failed=1 ;;
  esac
done
exit $failed
