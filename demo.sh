#!/usr/bin/env bash
# Plays dorvane against gamesim, the bundled game stand-in, in this terminal.
# For tests: DEMO_BIN=DIR uses the programs in DIR and builds nothing,
# DEMO_DIR=DIR plays there.
set -euo pipefail
cd "$(dirname "$0")"
repo=$(pwd)

usage() {
  cat << 'EOF'
Usage: ./demo.sh [--fast] [GAMESIM-OPTION]...
Plays dorvane against gamesim, the bundled stand-in for the game, in this terminal,
building both the first time. It plays in build/demo/ (its DORVANE.CFG, the sector
files of F4).

  --fast       the game answers at full speed (without it, at a pace one can follow)
  --book       start in dorvane's board book, with the game as its board "Stand-in"
               (the book and the board's folder in build/demo/book/); Enter calls it
  -h, --help   show this help and exit
Every other option goes to gamesim, in any order: ./demo.sh --tame --seed 7 --fast
(./build/bin/gamesim --help lists them).
EOF
}

# A game on a slow board: each reply a moment after the key, then about 4000
# characters a second, so that every step of F1 to F4 can be followed.
pace=(--reply-delay-ms 300 --chunk 80 --chunk-delay-ms 20)
game_options=()
book=0
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    --fast) pace=() ;;
    --book) book=1 ;;
    *) game_options+=("$arg") ;;
  esac
done

bin=${DEMO_BIN:-}
if [[ -z $bin ]]; then
  source scripts/packages.sh
  ensure_packages
  if [[ ! -f build/build.ninja ]]; then
    echo "Building dorvane, its tools and gamesim (the first time takes a few minutes)."
    cmake -S . -B build -G Ninja > /dev/null
  fi
  cmake --build build --target dorvane zaxcon zaxinfo zaxset gamesim
  bin=build/bin
fi
bin=$(cd "$bin" && pwd)
dir=${DEMO_DIR:-build/demo}
mkdir -p "$dir"
cd "$dir"
[[ -f DORVANE.CFG ]] || cp "$repo/DORVANE.CFG" .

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

"$bin/gamesim" --pty "${pace[@]}" "${game_options[@]}" > "$gamesim_out" &
gamesim_pid=$!
slave=
for _ in $(seq 50); do
  slave=$(head -n 1 "$gamesim_out")
  [[ -n $slave ]] && break
  kill -0 "$gamesim_pid" 2> /dev/null || { echo "gamesim did not start" >&2; exit 1; }
  sleep 0.1
done
[[ $slave == /dev/* ]] || { echo "gamesim printed no pseudo-terminal: $slave" >&2; exit 1; }

cat << EOF

dorvane is a terminal that plays a space-trading door game for you. Here the
game is gamesim, a stand-in, on the pseudo-terminal $slave as on a modem.

  Enter      wakes the game up; then type its commands as on any terminal
  D          at the game's command prompt re-displays its screen (Enter there
             gets no answer)
  Alt-Z      lists dorvane's own keys
  F2         trades at the port in this sector
  F1         trades between two sectors: a trade type from its menu, then a
             neighbour such as 2, then how many trades
  F4         downloads the sector data: name it ALPHA; zaxcon compiles it and
             hands back to dorvane, which comes back on the same line
  F5         shows a sector of ALPHA's download with its neighbours
  Alt-F, F6  the sector tool and the setup tool; Esc returns to dorvane
  Alt-X      ends dorvane, then this demo stops the game

EOF
if ((${#pace[@]})); then
  echo "The game answers at a pace you can follow; ./demo.sh --fast for full speed."
fi
echo "Files go to $dir/. Press any key to start dorvane."
read -rsn 1 || true

status=0
if ((book)); then
  # The game's line as the book's board; the pseudo-terminal is new each run.
  export XDG_DATA_HOME=$PWD/book
  entry=$XDG_DATA_HOME/dorvane/book.ini
  mkdir -p "$(dirname "$entry")"
  if grep -qx '\[Stand-in\]' "$entry" 2> /dev/null; then
    sed -i "/^\[Stand-in\]\$/,/^\[/ s|^address = .*|address = $slave|" "$entry"
  else
    printf '[Stand-in]\naddress = %s\nspeed = 2400\nsector = ALPHA\ncomment = gamesim, the demo game\n' "$slave" >> "$entry"
  fi
  "$bin/dorvane" --book || status=$?
else
  "$bin/dorvane" "$slave" 2400 DORVANE.CFG || status=$?
fi
echo "dorvane ended; the game stand-in is stopped."
exit "$status"
