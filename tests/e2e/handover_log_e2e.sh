#!/usr/bin/env bash
# The logs go on across a hand-over: F6 starts zaxset, Esc leaves it, and
# the dorvane it starts again appends to the same text and raw logs.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxset ]] || fail "no zaxset in $E2E_BIN"

start_gamesim --tame --ansi on
DORVANE_OPTIONS="--log game.txt --log-raw game.raw" start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"
log_mark
keys D
wait_log 'D'
wait_screen "<Re-Display>"
sleep 0.3
text=$E2E_TMP/game.txt raw=$E2E_TMP/game.raw
cp "$raw" "$E2E_TMP/raw.before"

keys F6
wait_screen "Setup  Dorvane"
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
log_mark
keys I
wait_log 'I'
wait_screen "Ship Name      : Dawn Runner"
sleep 0.3
keys M-x
wait_screen "Returning to DOS. . ."

[[ $(grep -cxF "Welcome aboard, Captain. Your freighter waits in sector 1." "$text") == 1 ]] ||
  fail "the text log does not hold the greeting once: $(head -c 400 "$text")"
grep -qxF "<Re-Display>" "$text" || fail "the text log lost what came before the hand-over"
grep -qxF "Ship Name      : Dawn Runner" "$text" || fail "the text log holds nothing from after the hand-over"
# Each of the two sessions begins with its own line, when and which board;
# the raw log holds only what the board sent.
heading="^-- dorvane session [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}, board ${SLAVE//\//\\/} --\$"
[[ $(grep -cE "$heading" "$text") == 2 ]] || fail "not two session lines in the text log: $(grep -n -- '-- dorvane' "$text")"
head -n 1 "$text" | grep -qE "$heading" || fail "the text log does not begin with its session line: $(head -n 1 "$text")"
second=$(grep -nE "$heading" "$text" | sed -n 2p | cut -d: -f1)
redisplay=$(grep -nxF "<Re-Display>" "$text" | tail -n 1 | cut -d: -f1)
ship=$(grep -nxF "Ship Name      : Dawn Runner" "$text" | head -n 1 | cut -d: -f1)
((redisplay < second && second < ship)) || fail "the second session line is not where the run after the hand-over begins"
! grep -qa -- "-- dorvane session" "$raw" || fail "the raw log holds a session line"
before=$(stat -c %s "$E2E_TMP/raw.before")
(( $(stat -c %s "$raw") > before )) || fail "the raw log did not grow after the hand-over"
cmp -s -n "$before" "$E2E_TMP/raw.before" "$raw" || fail "the raw log was not appended to"
pass
