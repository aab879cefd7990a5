#!/usr/bin/env bash
# The include check run on tree/, a small tree of allowed includes and refused ones (those
# marked "// refused"): it fails, and names every refused include and nothing else.
#   check_includes_test.sh CMAKE SOURCE_DIR
set -uo pipefail
cmake=$1 src=$2
tree="$src/tests/layout/tree"
if out=$("$cmake" -DROOT="$tree" -P "$src/cmake/CheckIncludes.cmake" 2>&1); then
  echo "the check passed a tree with refused includes:" >&2
  echo "$out" >&2
  exit 1
fi
reported=$(sed -nE 's/^ *([^ ]+) includes "([^"]+)"$/\1 \2/p' <<<"$out" | sort)
expected=$(cd "$tree" && grep -rn --include='*.h' --include='*.cpp' '// refused$' . |
  sed -nE 's#^\./([^:]+):[0-9]+:[^"]*"([^"]+)".*#\1 \2#p' | sort)
if [ -z "$expected" ]; then
  echo "no include in $tree is marked refused" >&2
  exit 1
fi
if [ "$reported" != "$expected" ]; then
  echo "the check's report differs from the marks (< marked refused, > reported):" >&2
  diff <(echo "$expected") <(echo "$reported") >&2
  exit 1
fi
