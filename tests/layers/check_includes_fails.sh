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

# Inside a folder split into parts: an include of a part not named, or of the
# folder's own face above the parts, fails, naming each; the one allowed
# include passes for its file only.
parts=$tree/parts
check_parts=$(dirname "$0")/check_parts.sh
mkdir -p "$parts"/lib/low "$parts"/lib/mid "$parts"/lib/side
echo '#include <vector>' >"$parts"/lib/lib.h
echo '#include "lib/low/a.h"' >"$parts"/lib/mid/m.cpp
echo '#include "lib/low/a.h"' >"$parts"/lib/side/s.cpp
echo '#include "lib/mid/m.h"' >>"$parts"/lib/side/s.cpp
spec="low: mid:low side:low"
if ! bash "$check_parts" "$parts" lib "$spec" "side/s.cpp:mid/m.h" >"$tree"/out; then
  echo "parts in order were refused:"; cat "$tree"/out; exit 1
fi
echo '#include "lib/mid/m.h"' >"$parts"/lib/low/a.h
echo '#include "lib/lib.h"' >>"$parts"/lib/low/a.h
echo '#include "lib/side/s.h"' >>"$parts"/lib/mid/m.cpp
if bash "$check_parts" "$parts" lib "$spec" "side/s.cpp:mid/m.h" >"$tree"/out; then
  echo "includes against the parts passed:"; cat "$tree"/out; exit 1
fi
for fault in '^lib/low/a.h:1: lib/low/ includes lib/mid/m.h' '^lib/low/a.h:2: lib/low/ includes lib/lib.h' \
             '^lib/mid/m.cpp:2: lib/mid/ includes lib/side/s.h'; do
  grep -q "$fault" "$tree"/out || { echo "not named: $fault"; cat "$tree"/out; exit 1; }
done
[[ $(grep -c 'may not reach' "$tree"/out) == 3 ]] || { echo "more refused than the faults:"; cat "$tree"/out; exit 1; }
echo "the parts check refuses all three"
