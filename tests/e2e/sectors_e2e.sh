#!/usr/bin/env bash
# The sector database the whole way: F4 downloads the game's sector data,
# zaxcon compiles it and starts dorvane again, F5 shows a sector with the
# warps and port directions the game listed, and F3 with a forced bust
# records today's date in that sector's record.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxcon ]] || fail "no zaxcon in $E2E_BIN"

start_gamesim --tame --bust 1 --page-lines 50 --chunk 200
# The line stays up while dorvane hands over to zaxcon and comes back, as a
# modem call would: this script holds the slave open too.
exec 9<> "$SLAVE"
start_dorvane
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# F4: the board name, then the download; zaxcon reports and dorvane returns.
keys F4
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS." 60
[[ -f $E2E_TMP/ALPHA.TMP && -f $E2E_TMP/ALPHA.ZAX ]] || fail "no ALPHA.TMP or ALPHA.ZAX"
[[ $(stat -c %s "$E2E_TMP/ALPHA.ZAX") == 147000 ]] || fail "ALPHA.ZAX is not 1000 records"
grep -q "END GAZETTEER" "$E2E_TMP/ALPHA.TMP" || fail "the capture stops before the gazetteer's end"

# What the game listed for sector 1 (the start: a class 2 port, BSB).
warps_line=$(tr -d '\r' < "$E2E_TMP/ALPHA.TMP" | sed -n '/^WARPS /,/^END WARPS/p' | grep -m1 -E '^ {3}1( |$)')
read -r -a warps <<< "$warps_line"
unset 'warps[0]'
[[ ${#warps[@]} -ge 1 ]] || fail "no warp index line for sector 1: '$warps_line'"

# F5: sector 1 and its neighbours.
keys F5
wait_screen "Sector Information Filename:"
type_text "alpha"
keys Enter
wait_screen "Sector for information:"
type_text "1"
keys Enter
wait_screen "Stats for Sector 1 at last sector download"
wait_screen "Fuel Ore: B"
wait_screen "Organics: S"
wait_screen "Equipment: B"
wait_screen "Sector number(0 to quit):"
for w in "${warps[@]}"; do
  blocked=$(tr -d '\r' < "$E2E_TMP/ALPHA.TMP" | grep -cE "^ *$w FIGHTERS " || true)
  [[ $blocked == 0 ]] || continue
  screen | grep -qE "^  Sector +$w : " || fail "sector 1's neighbour $w is not listed"
done
screen | grep -q "Warps Lead To : " || fail "no warps row"
type_text "0"
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."

# F3: one steal of Organics, busted; the bust is recorded in sector 1.
keys F3
wait_screen "Stealing Type:"
type_text "2"
keys Enter
wait_screen "Times to Port:"
type_text "1"
keys Enter
wait_screen "Add Sector to .ZAX file? [Y/n]" 30
type_text "y"
wait_screen "Name of .ZAX File :"
type_text "ALPHA"
keys Enter
wait_screen "Sector :"
before=$(od -An -v -tx1 "$E2E_TMP/ALPHA.ZAX" | tr -d ' \n')
type_text "1"
keys Enter
wait_screen "DONE."
wait_screen "Reason: YOU'VE BEEN BUSTED!!! (OUCH!!!)" 30
today=$(env -u TZ date +%m-%d-%Y)  # dorvane runs with no TZ
[[ $(dd if="$E2E_TMP/ALPHA.ZAX" bs=1 skip=87 count=10 2> /dev/null) == "$today" ]] ||
  fail "record 1 does not hold today's date $today"
after=$(od -An -v -tx1 "$E2E_TMP/ALPHA.ZAX" | tr -d ' \n')
# Only NoteField positions 1 to 10 of record 1 (bytes 88 to 97) may differ.
[[ ${before:0:174} == "${after:0:174}" && ${before:194} == "${after:194}" ]] ||
  fail "the bust changed more than the date of record 1"

keys M-x
wait_screen "Returning to DOS. . ."
exec 9>&-
pass
