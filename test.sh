#!/usr/bin/env bash
# Builds everything from nothing and runs every test.
#   ./test.sh              build/ (RelWithDebInfo)
#   SANITIZE=1 ./test.sh   build-sanitize/ with AddressSanitizer and UBSan
#   WERROR=1 ./test.sh     warnings are errors (CI sets it)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages

build=build
# Given each time: the cache would otherwise keep the last run's choice.
flags=(-DDORVANE_WERROR="$([[ ${WERROR:-0} == 1 ]] && echo ON || echo OFF)")
if [[ "${SANITIZE:-0}" == 1 ]]; then
  build=build-sanitize
  flags+=(-DDORVANE_SANITIZE=ON -DDORVANE_BENCH=OFF)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
