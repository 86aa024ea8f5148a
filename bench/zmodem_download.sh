#!/usr/bin/env bash
# A 10 MiB ZMODEM download over a pseudo-terminal pair (socat's), the
# board's sz on one end: dorvane (in tmux, starting rz by itself) against
# rz run straight on the same kind of line. The time is sz's, from its start
# to its end, taken on the board's side, so both receivers are timed alike.
# Runs alternate between the two; the median of each is the figure.
#
#   bench/zmodem_download.sh [BIN_DIR] [RUNS]    BIN_DIR defaults to build/bin
#
# Prints one row of the figures table.
source "$(dirname "$0")/../tests/e2e/lib.sh"
runs=${2:-5}
e2e_init "${1:-}"
command -v socat > /dev/null || fail "no socat here: install socat"
command -v sz > /dev/null || fail "no sz here: install lrzsz"
rz=$(command -v rz) || fail "no rz here: install lrzsz"

board=$E2E_TMP/board
mkdir -p "$board" "$E2E_TMP/direct"
head -c 10485760 /dev/urandom > "$board/big.bin"
cat > "$E2E_TMP/board.sh" << EOF
#!/bin/sh
cd "$board"
start=\$(date +%s.%N)
sz -q big.bin
status=\$?
echo "\$status \$start \$(date +%s.%N)" > timed.new && mv timed.new timed
printf 'sz done\r\n'
exec cat > /dev/null
EOF
chmod 755 "$E2E_TMP/board.sh"
write_sample_config "$E2E_TMP/DORVANE.CFG"
start_shell

open_line() {
  rm -f "$E2E_TMP/line" "$board/timed"
  socat PTY,link="$E2E_TMP/line",rawer,wait-slave EXEC:"$E2E_TMP/board.sh" 2> "$E2E_TMP/socat.err" &
  E2E_SERVER_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -e $E2E_TMP/line ]] && return 0
    sleep 0.1
  done
  fail "socat made no pty: $(cat "$E2E_TMP/socat.err")"
}

# Sets seconds to sz's time for the run just made; a failed sz fails the benchmark.
sz_seconds() {
  local i
  for ((i = 0; i < 600; i++)); do
    [[ -s $board/timed ]] && break
    sleep 0.1
  done
  local status start end
  read -r status start end < "$board/timed" || fail "sz's time was never written"
  ((status == 0)) || fail "sz ended with status $status"
  seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
}

dorvane_run() {
  rm -f "$E2E_TMP/big.bin" "$E2E_TMP/text.log"
  open_line
  keys C-l
  type_text "$E2E_BIN/dorvane --log text.log $E2E_TMP/line 57600 $E2E_TMP/DORVANE.CFG"
  keys Enter
  sz_seconds
  wait_screen "sz done" 60
  grep -qx "ZMODEM: big.bin, 10485760 bytes, ok" "$E2E_TMP/text.log" || fail "dorvane did not receive big.bin whole"
  cmp -s "$E2E_TMP/big.bin" "$board/big.bin" || fail "dorvane's big.bin differs from the board's"
  keys M-x
  wait_screen 'e2e$'
  stop_server
}

direct_run() {
  rm -f "$E2E_TMP/direct/big.bin"
  open_line
  (cd "$E2E_TMP/direct" && "$rz" -vv -R -E < "$E2E_TMP/line" > "$E2E_TMP/line" 2> /dev/null) || fail "rz failed"
  sz_seconds
  cmp -s "$E2E_TMP/direct/big.bin" "$board/big.bin" || fail "rz's big.bin differs from the board's"
  stop_server
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours=() theirs=()
for ((r = 0; r < runs; r++)); do
  dorvane_run
  ours+=("$seconds")
  direct_run
  theirs+=("$seconds")
done
echo "dorvane: ${ours[*]}; rz alone: ${theirs[*]}" >&2
m_ours=$(median "${ours[@]}") m_theirs=$(median "${theirs[@]}")
ratio=$(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2) ? "met" : "**missed**" }')
echo "| ZMODEM download, 10 MiB over a pty pair (median of $runs, interleaved) | $m_ours s | rz alone $m_theirs s | ${ratio}x | <= 1.2x | $verdict |"
