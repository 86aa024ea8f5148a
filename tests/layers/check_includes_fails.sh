#!/usr/bin/env bash
# The include check must catch what it is for: a small tree with one upward
# include and one include of tests/ must fail, naming both; the same tree
# without them must pass.
set -u
check=$(dirname "$0")/check_includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/low "$tree"/high "$tree"/tool "$tree"/tests
echo '#include "low/a.h"' >"$tree"/high/b.cpp
echo '#include <vector>' >"$tree"/low/a.h
echo '#include "high/b.h"' >"$tree"/tool/t.cpp
if ! bash "$check" "$tree" "low high" "tool" >"$tree"/out; then
  echo "a tree in order was refused:"; cat "$tree"/out; exit 1
fi
echo '  #include "high/b.h"' >>"$tree"/low/a.h
echo '#include "tests/support/rig.h"' >>"$tree"/tool/t.cpp
if bash "$check" "$tree" "low high" "tool" >"$tree"/out; then
  echo "an upward include and an include of tests/ passed:"; cat "$tree"/out; exit 1
fi
grep -q '^low/a.h:2: low/ includes high/' "$tree"/out || { echo "upward include not named:"; cat "$tree"/out; exit 1; }
grep -q '^tool/t.cpp:2: tool/ includes tests/' "$tree"/out || { echo "include of tests/ not named:"; cat "$tree"/out; exit 1; }
echo "the include check refuses both faults"
