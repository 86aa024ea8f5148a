#!/usr/bin/env bash
# File transfer over SSH: a real OpenSSH server on 127.0.0.1, started here
# with throwaway keys, whose forced command is the board script; dorvane runs
# the system's ssh client with a throwaway home (nss_wrapper, as in
# ssh_e2e.sh). A ZMODEM download of a file full of awkward bytes and an
# upload to the board's rz, each checked by its sha256.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
SSHD=$(command -v sshd || echo /usr/sbin/sshd)
[[ -x $SSHD ]] || fail "no sshd here: install openssh-server (scripts/packages.sh lists it)"
command -v ssh > /dev/null || fail "no ssh client here: install openssh-client"
NSS_WRAPPER=
for lib in /usr/lib/*/libnss_wrapper.so /usr/lib/libnss_wrapper.so /usr/lib64/libnss_wrapper.so; do
  [[ -f $lib ]] && NSS_WRAPPER=$lib && break
done
[[ -n $NSS_WRAPPER ]] || fail "no libnss_wrapper.so here: install libnss-wrapper"
source "$(dirname "$0")/transfer_lib.sh"

write_board_script
make_awkward_file "$BOARD_DIR/big.bin"
make_awkward_file "$E2E_TMP/up.bin"
write_sample_config "$E2E_TMP/DORVANE.CFG"

ME=$(id -un)
IFS=: read -r _ _ MY_UID MY_GID _ _ MY_SHELL <<< "$(getent passwd "$ME")"
D=$E2E_TMP/sshd
mkdir -m 700 "$D" "$E2E_TMP/.ssh"
ssh-keygen -q -t ed25519 -N '' -C board -f "$D/host_key"
ssh-keygen -q -t ed25519 -N '' -C player -f "$E2E_TMP/.ssh/id_ed25519"
cp "$E2E_TMP/.ssh/id_ed25519.pub" "$D/authorized_keys"
SSHD_ENV=()
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p /run/sshd
  chmod 755 /run/sshd
else
  echo "$ME:x:$MY_UID:$MY_GID:$ME:$D:/bin/sh" > "$D/passwd"
  echo "$(id -gn):x:$MY_GID:" > "$D/group"
  SSHD_ENV=(LD_PRELOAD="$NSS_WRAPPER" NSS_WRAPPER_PASSWD="$D/passwd" NSS_WRAPPER_GROUP="$D/group")
fi
sshd_on_port() {
  cat > "$D/sshd_config" << EOF
Port $PORT
ListenAddress 127.0.0.1
HostKey $D/host_key
PidFile none
AuthorizedKeysFile $D/authorized_keys
StrictModes no
UsePAM no
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
AllowUsers $ME
ForceCommand $E2E_TMP/board.sh
PrintMotd no
PrintLastLog no
EOF
  exec env "${SSHD_ENV[@]}" "$SSHD" -D -e -f "$D/sshd_config" 2> "$D/sshd.err"
}
start_listening_server sshd_on_port || fail "sshd did not start: $(cat "$D/sshd.err")"

cat > "$E2E_TMP/.ssh/config" << EOF
Host board
  HostName 127.0.0.1
  Port $PORT
  User $ME
  IdentityFile ~/.ssh/id_ed25519
  IdentitiesOnly yes
  UpdateHostKeys no
EOF
echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$D/host_key.pub")" > "$E2E_TMP/.ssh/known_hosts"
echo "$ME:x:$MY_UID:$MY_GID:$ME:$E2E_TMP:$MY_SHELL" > "$E2E_TMP/passwd"
echo "$(id -gn):x:$MY_GID:" > "$E2E_TMP/group"
E2E_ENV=(LD_PRELOAD="$NSS_WRAPPER" NSS_WRAPPER_PASSWD="$E2E_TMP/passwd" NSS_WRAPPER_GROUP="$E2E_TMP/group"
         ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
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
