#!/usr/bin/env bash
# The figures table: builds what it runs, runs the benchmarks that measure
# dorvane beside its peers, prints the table and writes it into the README
# as its "## Performance" section: appended the first time, then replaced.
#
#   bench/figures.sh [BUILD_DIR] [STREAM_FILE]
#
# BUILD_DIR defaults to build/; STREAM_FILE (a capture of your own) replaces
# the generated 10 MiB stream of colour ANSI screens. Takes about a minute.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
stream=${2:-}
readme=$repo/README.md

# The peers are Debian packages too: picocom for the idle figure.
source "$repo/scripts/packages.sh"
DORVANE_PACKAGES+=(picocom)
ensure_packages

[[ -f $build/CMakeCache.txt ]] || cmake -S "$repo" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target dorvane gamesim peers_bench reaction_bench matcher_bench history_bench zaxcon_bench > /dev/null
bin=$build/bin

rows=$("$bin/peers_bench" ${stream:+"$stream"} --bin "$bin")
rows+=$'\n'$("$bin/reaction_bench" "$bin" || true)
rows+=$'\n'$("$bin/matcher_bench" | grep '^| ')
rows+=$'\n'$("$bin/history_bench" | grep '^| ')
# zaxcon's own line: "zaxcon: S s per compile of a N-byte capture (...); peak memory K kB"
zaxcon=$("$bin/zaxcon_bench" --big 1024 || true)
if [[ $zaxcon =~ zaxcon:\ ([0-9.]+)\ s\ per\ compile\ of\ a\ ([0-9]+)-byte.*peak\ memory\ ([0-9]+)\ kB ]]; then
  rows+=$'\n'"| zaxcon, 1000-sector capture (${BASH_REMATCH[2]} bytes) | ${BASH_REMATCH[1]} s, peak ${BASH_REMATCH[3]} kB | - | 20 000 sectors: not measured, zaxcon takes sectors 1 to 1000 only | linear growth | left |"
else
  rows+=$'\n'"| zaxcon, 1000-sector capture | zaxcon_bench failed | - | - | linear growth | **missed** |"
fi
if [[ $zaxcon =~ compile\ of\ a\ 1024\ MiB\ capture\;\ peak\ memory\ ([0-9]+)\ kB ]]; then
  kb=${BASH_REMATCH[1]}
  rows+=$'\n'"| zaxcon, 1 GiB capture (read as a stream) | peak $kb kB | - | - | under 20 MB | $( ((kb < 20480)) && echo met || echo '**missed**') |"
fi

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
section="## Performance

Latest figures from \`bench/figures.sh\`, every one beside its peer on the same machine in the
same run. Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr). Date: $(date -u +%Y-%m-%d).
tmux counts server and client; CPU is user plus system time.

| Measure | dorvane | Peer | Ratio | Target | |
|---|---|---|---|---|---|
$rows"

printf '%s\n' "$section"
if grep -q '^## Performance$' "$readme"; then
  # The section an earlier run wrote, up to the next heading, is replaced in place.
  SECTION=$section awk '
    $0 == "## Performance" { print ENVIRON["SECTION"]; skip = 1; next }
    skip && /^## / { skip = 0; print "" }
    !skip' "$readme" > "$readme.new"
  mv "$readme.new" "$readme"
else
  printf '\n%s\n' "$section" >> "$readme"
fi
