#!/usr/bin/env bash
# cpack makes a Debian package whose Depends dpkg-shlibdeps computed; its
# programs, manual pages and documentation are where Debian keeps them, and
# the dorvane in it runs.
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dorvane-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" > "$tmp/cpack.log" 2>&1 || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$(ls "$tmp"/dorvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libtelnet; do
  [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
dpkg-deb -x "$deb" "$tmp/root"
for f in usr/bin/dorvane usr/bin/zaxset usr/bin/zaxinfo usr/bin/zaxcon usr/bin/gamesim \
         usr/share/man/man1/dorvane.1 usr/share/man/man6/gamesim.6 \
         usr/share/doc/dorvane/README.md usr/share/doc/dorvane/DORVANE.CFG; do
  [[ -e $tmp/root/$f ]] || fail "the package has no $f"
done
"$tmp/root/usr/bin/dorvane" --version | grep -q '^dorvane [0-9]' || fail "the packaged dorvane does not run"
echo "PASS: $(basename "$deb"), Depends: $depends"
