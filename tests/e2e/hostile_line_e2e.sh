#!/usr/bin/env bash
# A board that floods cursor position requests (ESC [ 6 n) without end and
# reads nothing: the real dorvane keeps its memory, its answers fill the line
# until it takes no more, and Alt-X still ends the program within a second.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/line_flood ]] || fail "no line_flood in $E2E_BIN"

"$E2E_BIN/line_flood" $'\e[6n' > "$E2E_TMP/flood.out" 2> "$E2E_TMP/flood.err" &
FLOOD_PID=$!
trap 'rc=$?; kill "$FLOOD_PID" 2> /dev/null || true; e2e_cleanup "$rc"' EXIT
for ((i = 0; i < 50; i++)); do
  SLAVE=$(head -n 1 "$E2E_TMP/flood.out" 2> /dev/null || true)
  [[ -n $SLAVE ]] && break
  sleep 0.1
done
[[ -n $SLAVE ]] || fail "line_flood printed no slave path"

# Under AddressSanitizer freed memory waits in its quarantine: the flood's
# churn would count as growth. What is measured is dorvane's own memory.
E2E_ENV+=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0")
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
pane=$(tmux -L "$E2E_SOCKET" display -p -t e2e '#{pane_pid}')
dorvane=$(pgrep -P "$pane" -x dorvane) || fail "no dorvane under the tmux shell"
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$dorvane/status"; }
sleep 1
before=$(rss_kb)
sleep 2  # millions of requests more
after=$(rss_kb)
echo "resident: $before kB, two seconds of flood later $after kB"
((after - before < 4096)) || fail "dorvane grew from $before kB to $after kB under the flood"

alt_x_ends_dorvane "$dorvane" 2
((ALT_X_MS < 1000)) || fail "Alt-X took $ALT_X_MS ms"
wait_screen "Returning to DOS. . ."
pass
