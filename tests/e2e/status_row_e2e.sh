#!/usr/bin/env bash
# The status row below the console: none in a 25-row pane; in 26 rows the
# board's name, the line, the call's time and the log on row 26, the 25
# rows above as they were; gone again at 25 rows, back at 26, and gone
# with dorvane at its end.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_gamesim --tame
DORVANE_OPTIONS="--name Alpha --log game.txt"
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
row26() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e | sed -n 26p; }
screen | grep -qF "Alt-G hang up" && fail "a 25-row pane shows a status row"

tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 26
wait_screen "Alt-T files  Alt-G hang up  Alt-X exit"
# The name stays whole; the pseudo-terminal's path gives way from its left.
[[ $(row26) =~ ^\ Alpha\ \|\ (\.\.\.)?[^\ ]*${SLAVE##*/}\ 2400\ \|\ 0:0[0-9]\ \|\ log\ on\ \|\ +Alt-T\ files\ \ Alt-G\ hang\ up\ \ Alt-X\ exit$ ]] ||
  fail "row 26: $(row26)"
screen | sed -n 1,25p | grep -qF "PRESS [ALT]-[Z] FOR KEY COMMANDS." || fail "the console's rows moved"
# The board's text scrolls the 25 rows; row 26 stays the status row.
keys Enter
wait_screen "(?=Help)?"
[[ $(row26) == " Al"* ]] || fail "the status row was scrolled away: $(row26)"

tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25
wait_screen_gone "Alt-G hang up"
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 26
wait_screen "Alt-G hang up"
# The row goes with dorvane: the shell's prompt below the last screen stands alone.
keys M-x
wait_screen 'e2e$'
screen | grep -qF "Alt-G hang up" && fail "the status row outlived dorvane"
pass
