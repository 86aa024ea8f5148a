#!/usr/bin/env bash
# Formats every C++ source of the tree with .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; list the files that differ and fail
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "format.sh: clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
  unformatted=()
  for f in "${files[@]}"; do
    clang-format "$f" | cmp -s - "$f" || unformatted+=("$f")
  done
  [[ ${#unformatted[@]} -eq 0 ]] && exit 0
  printf 'not formatted: %s\n' "${unformatted[@]}" >&2
  exit 1
fi
[[ $# -eq 0 ]] || { echo "usage: scripts/format.sh [--check]" >&2; exit 2; }
printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" clang-format -i
