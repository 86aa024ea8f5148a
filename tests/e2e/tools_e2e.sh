#!/usr/bin/env bash
# The sibling tools from dorvane and back: Alt-F opens zaxinfo on a small
# sector file and Esc returns to dorvane; F6 opens zaxset, the turn floor is
# raised to 50 and saved, and the dorvane that comes back stops a trade run
# on the new floor. Every other configuration line stays byte for byte.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxset && -x $E2E_BIN/zaxinfo ]] || fail "no zaxset or zaxinfo in $E2E_BIN"

# A sector record: 2 bytes, warps (40), port (45), note (60). A port group is
# the direction (blank buys, "-" sells), the amount and the percentage.
group() { printf '%s %4s %4s ' "$1" "$2" "$3%"; }
record() { printf '%-2s%-40s%-45s%-60s' "" "$1" "     $2" "$3"; }
{
  record "   1    2" "$(group ' ' 1000 100)$(group - 2000 90)$(group ' ' 500 80)" ""
  record "   2    1" "$(group - 1500 100)$(group ' ' 900 100)$(group - 700 100)" "12-22-2026"
} > "$E2E_TMP/ALPHA.ZAX"
[[ $(stat -c %s "$E2E_TMP/ALPHA.ZAX") == 294 ]] || fail "the sector file fixture is not two records"

write_sample_config "$E2E_TMP/DORVANE.CFG"
cp "$E2E_TMP/DORVANE.CFG" "$E2E_TMP/before.CFG"
start_gamesim --tame --ansi on --turns 40
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# Alt-F: zaxinfo's menu over ALPHA.ZAX, its trade routes, and back.
keys M-f
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "Sector  Information"
wait_screen "Not shown: records 3-1000 missing."
keys 3
wait_screen "Trade routes in ALPHA.ZAX: 2"
grep -qE '^ +1  <=>  2 +Fuel Ore/Organics +900 +12-22-2026' <<< "$(screen)" || fail "no route 1 <=> 2"
keys Escape
wait_screen "Esc returns to dorvane."
keys Escape
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# F6: zaxset on dorvane's own configuration file; the turn floor becomes 50.
keys F6
wait_screen "Setup  Dorvane"
wait_screen "Configuration file: $E2E_TMP/DORVANE.CFG"
keys Down Enter
wait_screen "New value:"
type_text "50"
keys Enter
wait_screen "Turn floor: 50 (F10 saves)."
keys F10
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

before=$(sed -n 2p "$E2E_TMP/before.CFG")
after=$(sed -n 2p "$E2E_TMP/DORVANE.CFG")
[[ $after == "50;${before#*;}" ]] || fail "line 2 is now: $(printf '%q' "$after")"
cmp -s <(sed 2d "$E2E_TMP/before.CFG") <(sed 2d "$E2E_TMP/DORVANE.CFG") || fail "zaxset changed more than line 2"

# The new floor is in force: 40 turns are below 50, so the run stops at once.
keys Enter
wait_screen "(?=Help)?"
log_mark
start_trade_run 1 2 3
wait_screen "Reason: Turn counter reported close to 50 turns." 30

keys M-x
wait_screen "Returning to DOS. . ."
type_text 'unset HISTFILE; echo tools-e2e-$((6 * 7))'
keys Enter
wait_screen "tools-e2e-42"
pass
