#!/usr/bin/env bash
# Alt-B shows what has scrolled off, sends nothing to the game, and Esc
# brings the live screen back as it was; --log and --log-raw keep what the
# board sent, readable and exact.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_gamesim --tame --ansi on
DORVANE_OPTIONS="--log game.txt --log-raw game.raw" start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"
# D, and its answer drawn whole: the screen has changed (each prompt's time
# left is less) and its last row written is the new prompt.
redisplay() {
  local before now i
  before=$(screen)
  log_mark
  keys D
  wait_log 'D'
  for ((i = 0; i < 300; i++)); do
    now=$(screen)
    [[ $now != "$before" ]] && grep -v '^ *$' <<< "$now" | tail -n 1 | grep -qF '(?=Help)?' && return 0
    sleep 0.1
  done
  fail "the answer to D was never drawn whole"
}
for _ in 1 2 3 4 5; do redisplay; done
screen > "$E2E_TMP/live"
grep -qF "Welcome aboard, Captain." "$E2E_TMP/live" && fail "the greeting has not scrolled off yet"

keys M-b
wait_screen "Esc or Alt-B: live screen"
wait_screen "end of history"
keys PPage
wait_screen "Welcome aboard, Captain. Your freighter waits in sector 1."
log_mark
keys D Enter
keys Escape
wait_screen_gone "Esc or Alt-B: live screen"
for ((i = 0; i < 100; i++)); do
  screen > "$E2E_TMP/back"
  diff "$E2E_TMP/live" "$E2E_TMP/back" > /dev/null && break
  sleep 0.1
done
diff "$E2E_TMP/live" "$E2E_TMP/back" > /dev/null || fail "the live screen came back changed: $(diff "$E2E_TMP/live" "$E2E_TMP/back")"

# The keys go to the game again, and the ones typed in the history never did.
keys D
wait_log 'D'
assert_log_since_mark 'D'
wait_screen "<Re-Display>"
keys M-x
wait_screen "Returning to DOS. . ."

text=$E2E_TMP/game.txt raw=$E2E_TMP/game.raw
[[ -s $text && -s $raw ]] || fail "no logs were written"
grep -qxF "Welcome aboard, Captain. Your freighter waits in sector 1." "$text" || fail "the text log lacks the greeting: $(head -c 400 "$text")"
[[ $(grep -cxF "<Re-Display>" "$text") == 6 ]] || fail "the text log does not hold six re-displays"
grep -q $'\x1b' "$text" && fail "the text log holds escape sequences"
grep -q $'\r' "$text" && fail "the text log holds carriage returns"
grep -q $'\x1b\\[' "$raw" || fail "the raw log lost the colour sequences"
# The raw log is the text log's source: its bytes, sequences and CRs taken out, read the same
# as the text below the session's first line.
head -n 1 "$text" | grep -q '^-- dorvane session .*, board ' || fail "the text log has no session line: $(head -n 1 "$text")"
diff <(sed -e $'s/\x1b\\[[0-9;]*[A-Za-z]//g' -e $'s/\r$//' "$raw") <(tail -n +2 "$text") > /dev/null ||
  fail "the raw and text logs differ: $(diff <(sed -e $'s/\x1b\\[[0-9;]*[A-Za-z]//g' -e $'s/\r$//' "$raw") <(tail -n +2 "$text") | head)"
pass
