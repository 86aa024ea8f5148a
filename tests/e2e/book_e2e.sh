#!/usr/bin/env bash
# The board book with a throwaway HOME:
# 1. dorvane --book: a board for gamesim --listen added by keys, called with
#    Enter; F4 and F5 work in the board's own folder; Alt-X brings the book
#    back with the call counted;
# 2. dorvane --board NAME calls it straight, and the shell comes back after;
# 3. a dialing list brought in with --import reaches the same board as the
#    typed command line does;
# 4. a hand-written book with a bad line: told by line, the rest kept.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxcon ]] || fail "no zaxcon in $E2E_BIN"

BOOK=$E2E_TMP/.local/share/dorvane/book.ini
FOLDER=$E2E_TMP/.local/share/dorvane/boards/Sim
calls_of() { awk -v name="[$1]" '$0 == name {b = 1; next} /^\[/ {b = 0} b && $1 == "calls" {print $3}' "$BOOK"; }

start_gamesim_telnet --tame --page-lines 50 --chunk 200
start_shell
type_text "$E2E_BIN/dorvane --book"
keys Enter
wait_screen "The book is empty: Ins adds a board."

# A board by keys: name, address, sector file name; F10 keeps it.
keys IC
wait_screen "New Board"
keys Enter; type_text "Sim"; keys Enter
keys Down Enter; type_text "$SLAVE"; keys Enter
keys Down Down Enter; type_text "simone"; keys Enter
wait_screen "Sector file changed (F10 saves)."
keys F10
wait_screen "\"Sim\" is in the book."
wait_screen "never"
grep -qx "address = $SLAVE" "$BOOK" || fail "the book file lacks the address: $(cat "$BOOK")"

# A name in use is refused at F10; Esc leaves the edit with nothing written.
cp "$BOOK" "$E2E_TMP/book.before"
keys IC
wait_screen "New Board"
keys Enter; type_text "SIM"; keys Enter
keys Down Enter; type_text "elsewhere:23"; keys Enter
keys F10
wait_screen "Not saved: the name \"SIM\" is already in the book."
keys Escape
wait_screen "No board was added."
keys F2
wait_screen "Board Sim"
keys Down Down Down Enter; type_text "xyz"; keys Enter
wait_screen "Sector file changed (F10 saves)."
keys Escape
wait_screen "\"Sim\" was not changed."
cmp -s "$BOOK" "$E2E_TMP/book.before" || fail "Esc changed the book file: $(diff "$E2E_TMP/book.before" "$BOOK")"

keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
wait_screen "(?=Help)?"
[[ $(cat "$FOLDER/DORVANE.CFG") == "$(cat "$E2E_REPO/DORVANE.CFG")" ]] || fail "the folder's DORVANE.CFG is not the sample"

# Enter alone at the board-name field takes the board's sector file name.
keys F4
wait_screen "Sector Information Filename:"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 60
[[ -f $FOLDER/SIMONE.TMP && $(stat -c %s "$FOLDER/SIMONE.ZAX") == 147000 ]] ||
  fail "F4 left no SIMONE.TMP and SIMONE.ZAX in the board's folder: $(ls "$FOLDER")"
[[ ! -e $E2E_TMP/SIMONE.ZAX ]] || fail "F4 wrote into the directory the book was started in"
show_sector simone 1
wait_screen "Warps Lead To : "
keys 0 Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
keys M-x
wait_screen "Board Book" 20
wait_screen "\"Sim\" was called."
[[ $(calls_of Sim) == 1 ]] || fail "the call was not counted: $(cat "$BOOK")"
grep -qE '^last-call = [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$' "$BOOK" || fail "no last call: $(cat "$BOOK")"
wait_screen " 1 │"
keys Escape
wait_screen 'e2e$'

# --board: gamesim served its one connection; a new one on another port.
wait "$GAMESIM_PID" 2> /dev/null || true
start_gamesim_telnet --tame
sed -i "s|^address = .*|address = $SLAVE|" "$BOOK"
keys C-l
type_text "$E2E_BIN/dorvane --board sim"
keys Enter
wait_screen "(?=Help)?"
keys M-x
wait_screen 'e2e$'
[[ $(calls_of Sim) == 2 ]] || fail "--board did not count the call: $(cat "$BOOK")"

# An imported list reaches the board as the typed command line does.
wait "$GAMESIM_PID" 2> /dev/null || true
start_gamesim_telnet --tame
port=${SLAVE##*:}
printf '[Options]\r\nVersion=2\r\n[Stand-in: local]\r\nAddress=127.0.0.1\r\nPort=%s\r\nConnectionType=Telnet\r\nUserName=zed\r\n[Old modem]\r\nAddress=COM2\r\nConnectionType=Serial\r\n[Odd]\r\nAddress=x\r\nConnectionType=rlogin\r\n' \
  "$port" > "$E2E_TMP/dialing.ini"
keys C-l
type_text "$E2E_BIN/dorvane --import dialing.ini > import.out 2>&1; echo imported \$?"
keys Enter
wait_screen "imported 0"
grep -q "2 boards brought into" "$E2E_TMP/import.out" || fail "import told: $(cat "$E2E_TMP/import.out")"
grep -q 'ConnectionType "rlogin" is not telnet, SSH or serial; left out' "$E2E_TMP/import.out" ||
  fail "the refused board was not told: $(cat "$E2E_TMP/import.out")"
grep -qx "address = telnet://127.0.0.1:$port" "$BOOK" || fail "imported address: $(cat "$BOOK")"
grep -qx "address = 2" "$BOOK" || fail "COM2 is not port 2: $(cat "$BOOK")"
keys C-l
type_text "$E2E_BIN/dorvane --board 'Stand-in- local'"
keys Enter
wait_screen "(?=Help)?"
keys M-x
wait_screen 'e2e$'
[[ -f "$E2E_TMP/.local/share/dorvane/boards/Stand-in- local/DORVANE.CFG" ]] || fail "no folder for the imported board"
# The typed command line to the same address reaches the same game.
wait "$GAMESIM_PID" 2> /dev/null || true
start_gamesim_telnet --tame
keys C-l
type_text "$E2E_BIN/dorvane telnet://$SLAVE 2400 $FOLDER/DORVANE.CFG"
keys Enter
wait_screen "(?=Help)?"
keys M-x
wait_screen 'e2e$'

# A hand-written line the book cannot read: told with its line, the rest kept.
printf 'colour = red\n' >> "$BOOK"
keys C-l
type_text "$E2E_BIN/dorvane --book"
keys Enter
wait_screen "Board Book"
wait_screen "unknown key \"colour\""
wait_screen "Sim"
wait_screen "Stand-in- local"
# Typing searches; Esc clears the search, then leaves.
type_text "old"
wait_screen "Search: old"
wait_screen_gone "Stand-in- local"
wait_screen "Old modem"
keys Escape
wait_screen "Stand-in- local"

# Del asks first. Then a board whose line cannot be opened: its error
# screen stays until a key, and the book comes back saying how it ended.
keys Down Down
keys DC
wait_screen "Delete \"Old modem\" from the book? Y deletes"
keys n
wait_screen "\"Old modem\" stays in the book."
keys IC
wait_screen "New Board"
keys Enter; type_text "Gone"; keys Enter
keys Down Enter; type_text "/dev/no-such-line"; keys Enter
keys F10
wait_screen "\"Gone\" is in the book."
keys End Enter
wait_screen "Press a key for the board book." 20
screen | grep -q "no-such-line" || fail "the error screen does not name the line"
keys x
wait_screen "the call ended with status 1."
wait_screen "Board Book"
keys Home DC
wait_screen "Delete \"Sim\" from the book?"
keys y
wait_screen "\"Sim\" was deleted; its folder stays."
wait_screen_gone "│ Sim "
[[ -d $FOLDER ]] || fail "deleting the board took its folder"
! grep -q '^\[Sim\]' "$BOOK" || fail "Sim is still in the book file"
keys Escape
wait_screen 'e2e$'
pass
