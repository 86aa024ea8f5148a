#!/usr/bin/env bash
# A telnet board on 127.0.0.1 that sends nothing but commands (WILL for an
# option no one wants, TERMINAL-TYPE SEND), as fast as it can, and never
# reads: through the real main loop dorvane's memory stays flat while tens
# of megabytes of them pass, and Alt-X still ends the program.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v socat > /dev/null || fail "socat is not installed"

# IAC DO TERMINAL-TYPE once, then IAC WILL 99 and IAC SB TERMINAL-TYPE SEND
# IAC SE over and over, from a file of 1.1 MB so the loop rarely forks.
printf '\xff\xfd\x18' > "$E2E_TMP/first.bin"
printf '\xff\xfb\x63\xff\xfa\x18\x01\xff\xf0' > "$E2E_TMP/storm.bin"
for _ in {1..17}; do cat "$E2E_TMP/storm.bin" "$E2E_TMP/storm.bin" > "$E2E_TMP/twice" && mv "$E2E_TMP/twice" "$E2E_TMP/storm.bin"; done
# The loop ends once the connection has gone and a write fails.
printf 'cat first.bin\nwhile cat storm.bin; do :; done\n' > "$E2E_TMP/board.sh"
storm_board() {
  cd "$E2E_TMP"
  exec socat TCP-LISTEN:"$PORT",bind=127.0.0.1,reuseaddr SYSTEM:"bash board.sh" 2> "$E2E_TMP/socat.err"
}
start_listening_server storm_board || fail "the storm board did not listen: $(cat "$E2E_TMP/socat.err")"
SLAVE=127.0.0.1:$PORT

# Under AddressSanitizer freed memory waits in its quarantine: the storm's
# churn would count as growth. What is measured is dorvane's own memory.
E2E_ENV+=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0")
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
dorvane=$(dorvane_pid) || fail "no dorvane under the tmux shell"
status_kb() { awk -v field="$1:" '$1 == field {print $2}' "/proc/$dorvane/status"; }
# What dorvane has taken from its socket: what arrived less what waits unread.
read_bytes() {
  ss -Htin state established "dst 127.0.0.1:$PORT" |
    awk 'NR == 1 {unread = $1} match($0, /bytes_received:[0-9]+/) {print substr($0, RSTART + 15, RLENGTH - 15) - unread; exit}'
}

# Waits until dorvane has read N more bytes (the storm, mostly) than it had.
wait_read() {
  local from want=$1 i
  from=$(read_bytes)
  for ((i = 0; i < 1200; i++)); do
    (($(read_bytes) - from >= want)) && return 0
    kill -0 "$dorvane" 2> /dev/null || fail "dorvane ended under the storm"
    sleep 0.1
  done
  fail "dorvane read $(($(read_bytes) - from)) bytes of the storm in 120 s, expected $want"
}
wait_read $((1 << 20))
before=$(status_kb VmRSS)
wait_read $((48 << 20))
peak=$(status_kb VmHWM) after=$(status_kb VmRSS)
echo "resident: $before kB, after 48 MB of commands $after kB, peak $peak kB"
((peak - before < 4096)) || fail "dorvane grew from $before kB to a peak of $peak kB under the storm"

alt_x_ends_dorvane "$dorvane"
wait_screen "Returning to DOS. . ."
pass
