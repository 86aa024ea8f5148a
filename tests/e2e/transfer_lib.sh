# File transfer scenarios shared by the lines they are tried on: lrzsz on
# the board's side of the line (a script of the test's, board.sh, run in
# $BOARD_DIR by whatever server carries the line), dorvane receiving into its
# data path ($E2E_TMP, the sample configuration's "./").
#
#   source transfer_lib.sh       # after lib.sh and e2e_init
#   write_board_script           # $E2E_TMP/board.sh, by the mode in $E2E_TMP/mode
#   board_mode send; (connect dorvane); download_whole_file

command -v sz > /dev/null || fail "no sz here: install lrzsz (scripts/packages.sh lists it)"
BOARD_DIR=$E2E_TMP/board
mkdir -p "$BOARD_DIR"

# 1 MiB of what a line could mangle: 0xFF (telnet's IAC), CAN (ZMODEM's
# escape), XON and XOFF, CR NUL, CR LF, NUL, with random bytes between.
make_awkward_file() {
  perl -e 'srand(7); my $s = "";
    while (length($s) < 1048576) {
      $s .= "\xff\xff\x18\x11\x13\x91\x93\r\0\r\n\0\0\xff\x18" . join("", map { chr(int(rand(256))) } 1 .. 50);
    }
    print substr($s, 0, 1048576);' > "$1"
}

sha_of() { sha256sum < "$1" | cut -d' ' -f1; }

board_mode() { printf "%s\n" "$1" > "$E2E_TMP/mode.new" && mv "$E2E_TMP/mode.new" "$E2E_TMP/mode"; }

write_board_script() {
  cat > "$E2E_TMP/board.sh" << EOF2
#!/bin/sh
cd "$BOARD_DIR"
game() { exec "$E2E_BIN/gamesim" --stdio --tame --log "$GAME_LOG"; }
case \$(cat "$E2E_TMP/mode") in
  send)
    printf 'sending big.bin\r\n'
    sz -vv big.bin 2> sz.err
    echo "sz status \$?" > sz.status
    printf 'after the transfer\r\n'
    game ;;
  viewed)
    # sz starts once the test has opened dorvane's Alt-B view.
    printf 'waiting to send\r\n'
    while [ ! -e "$E2E_TMP/go" ]; do sleep 0.1; done
    sz -vv big.bin 2> sz.err
    echo "sz status \$?" > sz.status
    printf 'after the transfer\r\n'
    game ;;
  dup)
    sz -vv dup.txt 2> sz.err
    echo "sz status \$?" > sz.status
    game ;;
  paced)
    # A small window and a small pipe keep sz from running far ahead of the pacing.
    sz -vv -w 1024 big.bin 2> sz.err | perl -e 'fcntl(STDIN, 1031, 4096); \$| = 1;
      while (sysread(STDIN, \$b, 128)) { syswrite(STDOUT, \$b); select(undef, undef, undef, 0.01) }'
    echo "sz ended" > sz.status
    game ;;
  false)
    printf 'chat: **B00 not a header\r\n'
    printf 'chat: **\030B00zz no hex\r\n'
    printf 'chat: **\030B0000000000dead bad crc\r\n'
    printf 'false starts done\r\n'
    game ;;
  repeat)
    printf '**\030B00000000000000\r\212\021'
    printf '**\030B00000000000000\r\212\021'
    printf '**\030B00000000000000\r\212\021'
    perl -e 'while (sysread(STDIN, \$b, 1)) { last if \$b eq "k" } print "got the key\r\n"'
    game ;;
  ysend | xsend)
    printf 'start your download\r\n'
    if [ "\$(cat "$E2E_TMP/mode")" = ysend ]; then sb -vv big.bin 2> sz.err; else sx -vv small.bin 2> sz.err; fi
    echo "sz status \$?" > sz.status
    printf 'after the transfer\r\n'
    game ;;
  yreceive)
    printf 'start your upload\r\n'
    rb -vv 2> rz.err
    echo "rz status \$?" > rz.status
    printf 'after the upload\r\n'
    game ;;
  upload)
    printf 'waiting for your file\r\n'
    rz -vv 2> rz.err
    echo "rz status \$?" > rz.status
    printf 'after the upload\r\n'
    game ;;
esac
EOF2
  chmod 755 "$E2E_TMP/board.sh"
}

# The dorvane in the tmux shell has no child called NAME, a zombie included.
assert_no_child() {
  local pid
  pid=$(dorvane_pid) || fail "dorvane is not running"
  ! pgrep -P "$pid" -x "$1" > /dev/null || fail "dorvane still has a $1 child: $(ps -o pid,stat,comm --ppid "$pid")"
}

# Waits for a file to hold a text (default 20 s).
wait_file_text() {
  local file=$1 text=$2 i
  for ((i = 0; i < 200; i++)); do
    grep -qF -- "$text" "$file" 2> /dev/null && return 0
    sleep 0.1
  done
  fail "$file never held: $text ($(cat "$file" 2> /dev/null))"
}

# After a transfer: what the board sends is shown and a key reaches the game.
back_at_the_game() {
  keys Enter
  wait_screen "(?=Help)?"
}

# --- The scenarios; each begins with dorvane connecting to the board in the mode set. ---

download_whole_file() {
  local where=$1
  wait_screen "sending big.bin"
  wait_screen "ZMODEM: big.bin, 1048576 bytes, ok" 60
  wait_screen "after the transfer"
  [[ $(sha_of "$E2E_TMP/big.bin") == $(sha_of "$BOARD_DIR/big.bin") ]] || fail "$where: big.bin arrived changed"
  wait_file_text "$BOARD_DIR/sz.status" "sz status 0"
  ! ls -d "$E2E_TMP"/.dorvane-receiving-* 2> /dev/null || fail "$where: the receiving folder was left behind"
  assert_no_child rz
  back_at_the_game
  echo "ok: $where: download"
}

download_over_existing_file() {
  local where=$1
  wait_screen "ZMODEM: dup.txt.1, $(stat -c %s "$BOARD_DIR/dup.txt") bytes, ok" 30
  [[ $(cat "$E2E_TMP/dup.txt") == "the one that was here" ]] || fail "$where: the existing dup.txt was changed"
  cmp -s "$E2E_TMP/dup.txt.1" "$BOARD_DIR/dup.txt" || fail "$where: dup.txt.1 is not what the board sent"
  back_at_the_game
  echo "ok: $where: existing file"
}

upload_file() {
  local where=$1
  wait_screen "Files to send (ZMODEM):" 30
  type_text "up.bin"
  keys Enter
  wait_screen "ZMODEM: up.bin, 1048576 bytes, ok" 60
  wait_file_text "$BOARD_DIR/rz.status" "rz status 0"
  [[ $(sha_of "$BOARD_DIR/up.bin") == $(sha_of "$E2E_TMP/up.bin") ]] || fail "$where: up.bin arrived changed"
  wait_screen "after the upload"
  assert_no_child sz
  back_at_the_game
  echo "ok: $where: upload"
}

abort_paced_download() {
  local where=$1 log=$2
  wait_screen "ZMODEM download" 30
  wait_screen "of 1048576" 30
  keys Escape
  # The line on the screen may scroll away under what the board still sends; the log keeps it.
  wait_file_text "$log" "ZMODEM: big.bin, "
  grep -q "^ZMODEM: big.bin, [0-9]* bytes, aborted$" "$log" || fail "$where: the abort was told as: $(grep ZMODEM: "$log")"
  wait_file_text "$BOARD_DIR/sz.status" "sz ended"
  assert_no_child rz
  [[ ! -e $E2E_TMP/big.bin ]] || fail "$where: a partial big.bin is left in the data path"
  ! ls -d "$E2E_TMP"/.dorvane-receiving-* 2> /dev/null || fail "$where: the receiving folder was left behind"
  back_at_the_game
  echo "ok: $where: abort"
}
