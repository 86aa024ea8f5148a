#!/usr/bin/env bash
# cpack makes a Debian package whose Depends dpkg-shlibdeps computed; its
# programs, manual pages and documentation are where Debian keeps them,
# lintian finds no error in it, and the dorvane in it runs.
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" > "$tmp/cpack.log" 2>&1 || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/dorvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# File transfer runs lrzsz's programs; without them it says so and goes on.
[[ $(dpkg-deb -f "$deb" Recommends) == *lrzsz* ]] || fail "the package does not recommend lrzsz"
[[ $(dpkg-deb -f "$deb" Recommends) == *graphviz* ]] || fail "the package does not recommend graphviz"
dpkg-deb -x "$deb" "$tmp/root"
# Every shared library a packaged program loads comes from a package that
# Depends names.
for program in "$tmp"/root/usr/bin/*; do
  for needed in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # Every reader takes its input whole: one that stops early would end the
    # writer on SIGPIPE, and pipefail would take that for a failure.
    path=$(ldconfig -p | awk -v lib="$needed" '$1 == lib && /x86-64/ && !found { print $NF; found = 1 }')
    # With /lib merged into /usr/lib, dpkg knows the file by either name.
    owner=$({ dpkg-query -S "$path" || dpkg-query -S "$(readlink -f "$path")"; } 2> /dev/null | awk -F: 'NR == 1 { print $1 }')
    [[ $depends == *"$owner"* ]] || fail "$(basename "$program") loads $needed from $owner, which Depends does not name: $depends"
  done
done
for f in usr/bin/dorvane usr/bin/zaxset usr/bin/zaxinfo usr/bin/zaxcon usr/bin/gamesim \
         usr/share/man/man1/dorvane.1.gz usr/share/man/man6/gamesim.6.gz \
         usr/share/doc/dorvane/README.md usr/share/doc/dorvane/DORVANE.CFG \
         usr/share/doc/dorvane/copyright usr/share/doc/dorvane/changelog.gz; do
  [[ -e $tmp/root/$f ]] || fail "the package has no $f"
done
# Errors fail the test; warnings and notes are let through.
command -v lintian > /dev/null || fail "lintian is not installed (scripts/packages.sh installs it)"
rc=0
lintian --fail-on error --tag-display-limit 0 "$deb" > "$tmp/lintian.log" 2>&1 || rc=$?
errors=$(grep '^E: ' "$tmp/lintian.log" || true)
[[ -z $errors && $rc == 0 ]] || fail "lintian (status $rc): ${errors:-$(cat "$tmp/lintian.log")}"
"$tmp/root/usr/bin/dorvane" --version | grep -q '^dorvane [0-9]' || fail "the packaged dorvane does not run"
echo "PASS: $(basename "$deb"), Depends: $depends"
