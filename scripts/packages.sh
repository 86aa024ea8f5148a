# The Debian packages the build, the tests and the demo need (zlib1g-dev for
# the static zlib that libtelnet's archive needs; busybox-static
# for its telnetd: the telnet test's run against a server we did not write;
# libvterm-dev and libtsm-dev for the benchmark that measures the console
# against libvterm and libtsm, which builds without them; groff-base and man-db to check that the manual
# pages render without warnings; dpkg-dev and file for cpack's computed
# Depends of the Debian package; openssh-client, the SSH client that ssh://
# boards run on; openssh-server and libnss-wrapper for the SSH test's own
# server and the throwaway home its client reads from the user database;
# inetutils-telnetd and socat for the tests' real telnet server, socat
# accepting on 127.0.0.1 and starting telnetd per connection, as inetd would;
# lintian, which the Debian package test runs on the package cpack makes; ppp
# for its chat, which checks the dialing test's modem stand-in; lrzsz, the rz
# and sz that file transfer runs, on both sides of the tests; graphviz, whose
# dot lays out zaxinfo's maps (the map tests run it); picocom, whose own rz the
# transfer test checks dorvane's download against).
DORVANE_PACKAGES=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
                  libbenchmark-dev tmux locales libtelnet-dev zlib1g-dev busybox-static libvterm-dev libtsm-dev
                  groff-base man-db dpkg-dev file openssh-client openssh-server libnss-wrapper
                  inetutils-telnetd socat lintian ppp lrzsz graphviz picocom)
# For bench/figures.sh: picocom (in the list above), a general-purpose serial
# terminal, is the peer for start-up, idle, steady-rate, key echo and memory figures.
DORVANE_BENCH_PACKAGES=()

ensure_packages() {
  local missing=()
  for p in "${DORVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -eq 0 ]]; then
    # openssh-server is here for the SSH test's own sshd: installed for it, the
    # system's service stays off (now and at boot), listening nowhere.
    if [[ " ${missing[*]} " == *" openssh-server "* ]]; then
      mkdir -p /etc/ssh && touch /etc/ssh/sshd_not_to_be_run
    fi
    # inetutils-telnetd pulls in an inetd: the tests start their servers
    # themselves, so no service is started by the install (policy-rc.d's 101).
    local policy=/usr/sbin/policy-rc.d made_policy=0
    if [[ ! -e $policy ]]; then
      printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && made_policy=1
    fi
    local rc=0
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" || rc=$?
    [[ $made_policy == 1 ]] && rm -f "$policy"
    return "$rc"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
