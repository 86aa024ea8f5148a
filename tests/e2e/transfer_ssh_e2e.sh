#!/usr/bin/env bash
# File transfer over SSH: the test's own OpenSSH server on 127.0.0.1
# (start_test_sshd), whose forced command is the board script; dorvane runs
# the system's ssh client with a throwaway home (use_test_ssh_home). A
# ZMODEM download of a file full of awkward bytes and an upload to the
# board's rz, each checked by its sha256.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
source "$(dirname "$0")/transfer_lib.sh"

write_board_script
make_awkward_file "$BOARD_DIR/big.bin"
make_awkward_file "$E2E_TMP/up.bin"
write_sample_config "$E2E_TMP/DORVANE.CFG"

mkdir -m 700 "$E2E_TMP/.ssh"
ssh-keygen -q -t ed25519 -N '' -C player -f "$E2E_TMP/.ssh/id_ed25519"
start_test_sshd "$E2E_TMP/board.sh"
cp "$E2E_TMP/.ssh/id_ed25519.pub" "$SSHD_DIR/authorized_keys"

cat > "$E2E_TMP/.ssh/config" << EOF
Host board
  HostName 127.0.0.1
  Port $PORT
  User $ME
  IdentityFile ~/.ssh/id_ed25519
  IdentitiesOnly yes
  UpdateHostKeys no
EOF
echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$SSHD_DIR/host_key.pub")" > "$E2E_TMP/.ssh/known_hosts"
use_test_ssh_home
start_shell

connect() {
  board_mode "$1"
  keys C-l
  type_text "$E2E_BIN/dorvane --log text.log ssh://board 57600 $E2E_TMP/DORVANE.CFG"
  keys Enter
  # The board's waiting rz may ask for the files before the main screen is seen.
  [[ $1 == upload ]] || wait_screen "PRESS [ALT]-[Z] FOR KEY COMMANDS."
}
leave() {
  keys M-x
  wait_screen 'e2e$'
}

connect send
download_whole_file ssh
leave

connect upload
upload_file ssh
leave
pass
