#!/usr/bin/env bash
# The logs go on across a hand-over: F6 starts zaxset, Esc leaves it, and
# dorvane goes on in the same text and raw logs, which also get what the
# board sent while zaxset ran, once, in its place.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxset ]] || fail "no zaxset in $E2E_BIN"

# Each reply a moment after its key, as demo.sh has it: the answer to "I"
# typed right before F6 comes while zaxset runs.
start_gamesim --tame --ansi on --reply-delay-ms 300
DORVANE_OPTIONS="--log game.txt --log-raw game.raw" start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys Enter
wait_screen "(?=Help)?"
log_mark
keys D
wait_log 'D'
wait_screen "<Re-Display>"
text=$E2E_TMP/game.txt raw=$E2E_TMP/game.raw
cp "$raw" "$E2E_TMP/raw.before"

log_mark
type_text "I"
keys F6
wait_screen "Setup  Dorvane"
wait_log 'I'
keys Escape
wait_screen "Ship Name      : Dawn Runner" 20
keys M-x
wait_screen "Returning to DOS. . ."

[[ $(grep -cxF "Welcome aboard, Captain. Your freighter waits in sector 1." "$text") == 1 ]] ||
  fail "the text log does not hold the greeting once: $(head -c 400 "$text")"
grep -qxF "<Re-Display>" "$text" || fail "the text log lost what came before the hand-over"
[[ $(grep -cxF "Ship Name      : Dawn Runner" "$text") == 1 ]] ||
  fail "the text log does not hold once what the board sent while zaxset ran"
# The session begins with its one line, when and which board: the hand-over
# is inside the session, so no second one; the raw log holds only what the
# board sent.
heading="^-- dorvane session [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}, board ${SLAVE//\//\\/} --\$"
[[ $(grep -cE "$heading" "$text") == 1 ]] || fail "not one session line in the text log: $(grep -n -- '-- dorvane' "$text")"
head -n 1 "$text" | grep -qE "$heading" || fail "the text log does not begin with its session line: $(head -n 1 "$text")"
! grep -qa -- "-- dorvane session" "$raw" || fail "the raw log holds a session line"
before=$(stat -c %s "$E2E_TMP/raw.before")
(( $(stat -c %s "$raw") > before )) || fail "the raw log did not grow after the hand-over"
cmp -s -n "$before" "$E2E_TMP/raw.before" "$raw" || fail "the raw log was not appended to"
[[ $(grep -c "Dawn Runner" "$raw") == 1 ]] || fail "the raw log does not hold once what the board sent while zaxset ran"
pass
