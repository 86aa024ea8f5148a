#!/usr/bin/env bash
# Plays dorvane against gamesim, the bundled game stand-in, in this terminal.
#   ./demo.sh                 the game as it comes
#   ./demo.sh --seed 7 --tame any gamesim options (./build/bin/gamesim --help)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages

[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja > /dev/null
cmake --build build > /dev/null

# The code page 437 glyphs need a UTF-8 locale; C.UTF-8 is on every Debian.
[[ $(locale charmap 2> /dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8

gamesim_out=$(mktemp)
gamesim_pid=
cleanup() {
  if [[ -n $gamesim_pid ]] && kill -0 "$gamesim_pid" 2> /dev/null; then
    kill "$gamesim_pid" 2> /dev/null || true
    wait "$gamesim_pid" 2> /dev/null || true
  fi
  rm -f "$gamesim_out"
}
trap cleanup EXIT

build/bin/gamesim --pty "$@" > "$gamesim_out" &
gamesim_pid=$!
slave=
for _ in $(seq 50); do
  slave=$(head -n 1 "$gamesim_out")
  [[ -n $slave ]] && break
  kill -0 "$gamesim_pid" 2> /dev/null || { echo "gamesim did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -n $slave ]] || { echo "gamesim printed no pseudo-terminal" >&2; exit 1; }

echo "The game waits on $slave. Press Enter in dorvane to wake it up; then F2 trades at"
echo "the port, F1 runs trades between two sectors, Alt-Z lists the keys, Alt-X exits."
sleep 2
status=0
build/bin/dorvane "$slave" 2400 DORVANE.CFG || status=$?
echo "dorvane ended; the game stand-in is stopped."
exit "$status"
