#!/usr/bin/env bash
# Big pastes over a slow line (100 kB/s, then 1 kB/s), pasted into the tmux
# pane as a user pastes: 1 MiB reaches the far side whole and in order while
# the writes wait for room; then, in a new run, Alt-X typed right after a
# 4 MiB paste ends dorvane at once, not after the hour the paste would take.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/slow_line ]] || fail "no slow_line in $E2E_BIN"
FAR_PIDS=()
trap 'rc=$?; for p in "${FAR_PIDS[@]}"; do kill "$p" 2> /dev/null || true; done; e2e_cleanup "$rc"' EXIT

# slow_line RATE into $E2E_TMP/far.N; sets SLAVE.
start_far_side() {
  local n=$1 rate=$2 i
  "$E2E_BIN/slow_line" "$rate" > "$E2E_TMP/far.$n" 2> "$E2E_TMP/far.$n.err" &
  FAR_PIDS+=($!)
  for ((i = 0; i < 50; i++)); do
    SLAVE=$(head -n 1 "$E2E_TMP/far.$n" 2> /dev/null || true)
    [[ -n $SLAVE ]] && return 0
    sleep 0.1
  done
  fail "slow_line printed no slave path"
}
# What the far side has received (its first line is the slave's path).
received() { tail -n +2 "$E2E_TMP/far.$1"; }
received_size() { received "$1" | wc -c; }

# Numbered lines of text, cut to the size; the pane turns each LF into CR.
make_paste() {
  # Cut by awk itself: a reader that stops early (head -c) ends it on SIGPIPE.
  awk -v size="$2" 'BEGIN { for (i = 0; n < size; i++) { s = sprintf("paste line %07d: the quick brown fox jumps\n", i); if (n + length(s) > size) s = substr(s, 1, size - n); printf "%s", s; n += length(s) } }' > "$1"
}
paste_file() {
  tmux -L "$E2E_SOCKET" load-buffer -b paste "$1"
  tmux -L "$E2E_SOCKET" paste-buffer -b paste -d -t e2e
}
# Waits up to $2 s for dorvane ($1) to end.
wait_exit() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.1
  done
  fail "dorvane still running $2 s after Alt-X"
}

# 1 MiB over 100 kB/s: about 10 s.
start_far_side 1 100000
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
make_paste "$E2E_TMP/paste.1" $((1024 * 1024))
paste_file "$E2E_TMP/paste.1"
for ((i = 0; i < 1200; i++)); do
  (($(received_size 1) >= 1024 * 1024)) && break
  kill -0 "$(dorvane_pid)" 2> /dev/null || fail "dorvane ended during the paste"
  sleep 0.1
done
tr '\n' '\r' < "$E2E_TMP/paste.1" > "$E2E_TMP/expected.1"
received 1 > "$E2E_TMP/got.1"
echo "far side received $(stat -c %s "$E2E_TMP/got.1") of $(stat -c %s "$E2E_TMP/expected.1") bytes"
cmp "$E2E_TMP/expected.1" "$E2E_TMP/got.1" || fail "the paste did not reach the far side whole and in order"
pid=$(dorvane_pid)
keys M-x
wait_exit "$pid" 30
wait_screen "Returning to DOS. . ."

# A new run: 4 MiB over 1 kB/s would take more than an hour.
tmux -L "$E2E_SOCKET" kill-server
start_far_side 2 1000
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
pid=$(dorvane_pid)
make_paste "$E2E_TMP/paste.2" $((4 * 1024 * 1024))
paste_file "$E2E_TMP/paste.2"
keys M-x
wait_exit "$pid" 60
# One look at what crossed: what the line still held drains on meanwhile.
received 2 > "$E2E_TMP/got.2"
sent=$(stat -c %s "$E2E_TMP/got.2")
echo "dorvane ended after Alt-X with $sent bytes of the 4 MiB paste across"
tr '\n' '\r' < "$E2E_TMP/paste.2" > "$E2E_TMP/expected.2"
cmp -s -n "$sent" "$E2E_TMP/got.2" "$E2E_TMP/expected.2" || fail "what crossed is not the paste's start"
pass
