#!/usr/bin/env bash
# The sector database the whole way: F4 downloads the game's sector data,
# zaxcon compiles it and starts dorvane again, F5 shows a sector with the
# warps and port directions the game listed, and F3 with a forced bust
# records today's date in that sector's record. Then zaxcon on a capture it
# cannot read.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
[[ -x $E2E_BIN/zaxcon ]] || fail "no zaxcon in $E2E_BIN"

start_gamesim --tame --bust 1 --page-lines 50 --chunk 200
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

# What the game listed for sector 1 (the start: a class 2 port, BSB). The
# listings are read with awk alone: no pipe that a reader could cut short.
listed() { awk "{ sub(/\r\$/, \"\"); sub(/.*\r/, \"\") } $1" "$E2E_TMP/ALPHA.TMP"; }
warps_line=$(listed '/^WARPS /{w=1; next} /^END WARPS/{w=0} w && $1 == 1 {print; exit}')
read -r -a warps <<< "$warps_line"
unset 'warps[0]'
[[ ${#warps[@]} -ge 1 ]] || fail "no warp index line for sector 1: '$warps_line'"

# F5: sector 1 and its neighbours.
show_sector alpha 1
wait_screen "Fuel Ore: B"
wait_screen "Organics: S"
wait_screen "Equipment: B"
wait_screen "Sector number(0 to quit):"
shown=$(screen)
for w in "${warps[@]}"; do
  blocked=$(listed "\$1 == $w && \$2 == \"FIGHTERS\" {n++} END {print n + 0}")
  [[ $blocked == 0 ]] || continue  # a warp into fighters is shown as blocked, not as a neighbour
  grep -qE "^  Sector +$w : " <<< "$shown" || fail "sector 1's neighbour $w is not listed"
done
grep -q "Warps Lead To : " <<< "$shown" || fail "no warps row"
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
cp "$E2E_TMP/ALPHA.ZAX" "$E2E_TMP/before.ZAX"
type_text "1"
keys Enter
wait_screen "DONE."
wait_screen "Reason: YOU'VE BEEN BUSTED!!! (OUCH!!!)" 30
today=$(env -u TZ date +%m-%d-%Y)  # dorvane runs with no TZ
[[ $(dd if="$E2E_TMP/ALPHA.ZAX" bs=1 skip=87 count=10 2> /dev/null) == "$today" ]] ||
  fail "record 1 does not hold today's date $today"
# Only NoteField positions 1 to 10 of record 1 (bytes 88 to 97) may differ.
changed=$(cmp -l "$E2E_TMP/before.ZAX" "$E2E_TMP/ALPHA.ZAX" | awk '$1 < 88 || $1 > 97' | wc -l || true)
[[ $changed == 0 && $(stat -c %s "$E2E_TMP/ALPHA.ZAX") == 147000 ]] ||
  fail "the bust changed more than the date of record 1"

keys M-x
wait_screen "Returning to DOS. . ."

# zaxcon on a capture it cannot read (here a directory): its message, the
# old sector file kept, and dorvane started again on the same line.
mv "$E2E_TMP/ALPHA.TMP" "$E2E_TMP/saved.TMP"
mkdir "$E2E_TMP/ALPHA.TMP"
cp "$E2E_TMP/ALPHA.ZAX" "$E2E_TMP/kept.ZAX"
keys C-l
type_text "$E2E_BIN/zaxcon '::$SLAVE 2400 $E2E_TMP/DORVANE.CFG $E2E_TMP/ALPHA'"
keys Enter
wait_screen "Is a directory."
wait_screen "ALPHA.ZAX was left as it was."
wait_screen "Press Enter to return to dorvane."
keys Enter
wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
cmp -s "$E2E_TMP/kept.ZAX" "$E2E_TMP/ALPHA.ZAX" || fail "ALPHA.ZAX changed"
log_mark
keys D
wait_screen "<Re-Display>"
keys M-x
wait_screen "Returning to DOS. . ."
# The shell must not write its history into the temp dir while it is removed.
type_text 'unset HISTFILE; echo sectors-e2e-$((6 * 7))'
keys Enter
wait_screen "sectors-e2e-42"
pass
