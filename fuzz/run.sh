#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) in
# build-fuzz/ and runs each for a fixed number of runs from its seed corpus.
#   bash fuzz/run.sh [RUNS] [TARGET...]    RUNS defaults to 20000, every target
# FUZZ_SEED (default 1) makes a run repeatable; FUZZ_BUILD_DIR picks another
# build folder. A finding fails the script; its input is kept as
# build-fuzz/findings/<target>-crash-... to replay with
#   build-fuzz/bin/<target>_fuzz <file>
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
DORVANE_PACKAGES+=(clang libclang-rt-14-dev)
ensure_packages

runs=${1:-20000}
shift || true
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" _fuzz.cpp)"); done
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-fuzz-run.XXXXXX")
# The files the targets write (sector files, configurations) go to tmpfs where there is one.
files=$(mktemp -d "$([[ -w /dev/shm ]] && echo /dev/shm || echo "$scratch")/dorvane-fuzz-files.XXXXXX")
trap 'rm -rf "$scratch" "$files"' EXIT
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DDORVANE_SANITIZE=ON -DDORVANE_FUZZ=ON \
  -DDORVANE_BENCH=OFF > "$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"
mkdir -p "$build/findings"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t" "$files/$t"
  log=$scratch/$t.log
  started=$SECONDS
  # New inputs go to the scratch directory; the seed corpus is only read.
  if DORVANE_FUZZ_SCRATCH=$files/$t "$build/bin/${t}_fuzz" -runs="$runs" -seed="${FUZZ_SEED:-1}" \
       -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
       "$scratch/$t" "fuzz/corpus/$t" > "$log" 2>&1; then
    done_line=$(grep -m1 '^Done' "$log" || echo "Done ? runs")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    printf '%-16s %s in %ss, no finding (%s)\n' "$t" "$(awk '{print $2, $3}' <<< "$done_line")" \
      "$((SECONDS - started))" "${cov:-cov: ?}"
  else
    echo "$t: FINDING" >&2
    grep -v '^    #' "$log" | tail -40 >&2
    failed+=("$t")
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: findings in ${failed[*]}; inputs kept in $build/findings/" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, $runs runs each, no finding"
