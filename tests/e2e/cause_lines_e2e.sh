#!/usr/bin/env bash
# Every error screen that ends the program is followed, below it, by one
# plain line on standard error naming the cause in the system's terms; the
# screen itself is the DOS one.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
write_sample_config "$E2E_TMP/DORVANE.CFG"
for ((k = 1; k <= 50; k++)); do printf '%s\r\n' "$k"; done > "$E2E_TMP/LONG.CFG"
start_shell

# Command line | a text of its screen | the line on standard error (a pattern)
cases=(
  "1 2400 NOPE.CFG|A FILE WAS NOT FOUND!|dorvane: no NOPE.CFG; */zaxset NOPE.CFG makes one (error 53)"
  "1 2400 LONG.CFG|CONFIG FILE MAXIMUM LIMIT HAS BEEN EXCEEDED!|dorvane: configuration file LONG.CFG: more than 49 lines"
  "1 2000|Error Type: 64 [BAD FILE NAME]|dorvane: speed \"2000\": use 75, 110, * or 57600 (error 64)"
  "9 2400|Error Type: 64 [BAD FILE NAME]|dorvane: port \"9\": use 1 to 4, a device path such as /dev/ttyUSB0, or a board's HOST:PORT (error 64)"
  "/dev/ttyNOPE 2400|Error Type: 68 [DEVICE UNAVAILABLE]|dorvane: /dev/ttyNOPE: No such file or directory (error 68)"
  "/dev/null 2400|Error Type: 68 [DEVICE UNAVAILABLE]|dorvane: /dev/null: not a serial line (Inappropriate ioctl for device) (error 68)"
  "127.0.0.1:1 2400|ERROR CODE: 152  at line|dorvane: 127.0.0.1 port 1: Connection refused (error 152)"
  "no-such-board.invalid:23 2400|ERROR CODE: 151  at line|dorvane: no-such-board.invalid: * (error 151)"
)
i=0
for c in "${cases[@]}"; do
  IFS='|' read -r args shown want <<< "$c"
  i=$((i + 1))
  type_text "clear; $E2E_BIN/dorvane $args 2> err$i; echo \"ended-\$?-$i\""
  keys Enter
  wait_screen "ended-1-$i"
  screen | grep -qF -- "$shown" || fail "$args: the screen does not show $shown"
  [[ $(wc -l < "$E2E_TMP/err$i") == 1 ]] || fail "$args: not one line on stderr: $(cat "$E2E_TMP/err$i")"
  # shellcheck disable=SC2053
  [[ $(cat "$E2E_TMP/err$i") == $want ]] || fail "$args: stderr says: $(cat "$E2E_TMP/err$i")"
done

# Written to the terminal, the line stands below the last screen.
type_text "clear; $E2E_BIN/dorvane /dev/ttyNOPE 2400"
keys Enter
wait_screen "dorvane: /dev/ttyNOPE"
grep -A2 -F 'Returning you to DOS' <<< "$(screen)" | grep -qF 'dorvane: /dev/ttyNOPE: No such file or directory' ||
  fail "the cause line is not below the screen"
# On this 80x25 pane every line of the screen stays in view with the cause
# below it, however long the cause: folded into the rows the screen leaves,
# its long names shortened in their middle.
long_name=ABCDEFGHIJKLMNO.CFG
long_path=$E2E_TMP/a/directory/with/a/long/name/for/the/boards/configuration/$long_name
mkdir -p "$(dirname "$long_path")"
cases=(
  "1 2400 $E2E_TMP/no/such/directory/with/a/long/name/for/the/boards/configuration/$long_name|AN ERROR WAS ENCOUNTERED!!|FILE(S): CONS:|Returning to DOS. . ."
  "1 2400 $long_name|A FILE WAS NOT FOUND!|Current File(s): CONS:|Returning to DOS. . ."
  "1 2400 $long_path|A FILE WAS NOT FOUND!|Current File(s): CONS:|Returning to DOS. . ."
  "$long_path 2400|Error Type: 68 [DEVICE UNAVAILABLE]|The most likely cause|Returning you to DOS"
)
# The program has ended and the shell's prompt stands below its cause line.
wait_prompt_below_cause() {
  local k now
  for ((k = 0; k < 100; k++)); do
    now=$(screen)
    [[ $now == *"(error "* && $(awk 'NF' <<< "$now" | tail -n 1) == 'e2e$' ]] && return 0
    sleep 0.1
  done
  fail "$1: the program did not end below its cause line:"$'\n'"$now"
}
for c in "${cases[@]}"; do
  IFS='|' read -r args heading middle last <<< "$c"
  type_text "clear; $E2E_BIN/dorvane $args"
  keys Enter
  wait_prompt_below_cause "$args"
  now=$(screen)
  for shown in "$heading" "$middle" "$last"; do
    grep -qF -- "$shown" <<< "$now" || fail "$args: \"$shown\" scrolled out of view:"$'\n'"$now"
  done
  # The cause below the screen's last line, ending with its error number.
  grep -A8 -F -- "$last" <<< "$now" | grep -q '(error [0-9]*)$' || fail "$args: no cause line below the screen:"$'\n'"$now"
done
# A name that fits (15 characters) keeps all of it, and the way to make the
# file: zaxset by its name where the shell finds it.
mkdir -p "$E2E_TMP/bin" && ln -s "$E2E_BIN/zaxset" "$E2E_TMP/bin/zaxset"
type_text "clear; PATH=$E2E_TMP/bin:\$PATH $E2E_BIN/dorvane 1 2400 ABCDEFGHIJK.CFG"
keys Enter
wait_prompt_below_cause ABCDEFGHIJK.CFG
screen | grep -B1 -xF 'e2e$' | grep -qxF "dorvane: no ABCDEFGHIJK.CFG; zaxset ABCDEFGHIJK.CFG makes one (error 53)" ||
  fail "the cause lost the file's name or the setup tool: $(screen)"
pass
