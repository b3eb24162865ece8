#!/usr/bin/env bash
# Builds the Debian package of a build directory with cpack, into a temporary directory, and
# checks what is in it: the app's files and nothing else, with the right modes; control fields
# with the dependencies dpkg-shlibdeps computed from the program's libraries; the MIT copyright
# file; a changelog of this version; a man page that man reads; and a program that runs.
#   check-deb.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# cpack installs from the build directory and builds nothing itself: build what the package
# holds first (nothing to do after a full build; everything on a fresh one).
if ! cmake --build "$build" --target pricelark manpage changelog >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "FAIL: the packaged files do not build" >&2
  exit 1
fi
if ! (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1); then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
deb=$work/pricelark_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no $(basename "$deb"); cpack wrote:" "$work"/*.deb >&2
  exit 1
fi

# Contents: exactly these files, owned by root, the program executable and the rest not.
expected="-rwxr-xr-x root/root ./usr/bin/pricelark
-rw-r--r-- root/root ./usr/share/applications/app.pricelark.Pricelark.desktop
-rw-r--r-- root/root ./usr/share/doc/pricelark/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/pricelark/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/app.pricelark.Pricelark.svg
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/pricelark.svg
-rw-r--r-- root/root ./usr/share/man/man1/pricelark.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/app.pricelark.Pricelark.metainfo.xml
-rw-r--r-- root/root ./usr/share/pricelark/autostart/app.pricelark.Pricelark.desktop"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | LC_ALL=C sort -k3)
[[ $files == "$expected" ]] ||
  fail "the package holds other files than the app's:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == pricelark ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Installed-Size) ]] || fail "no Installed-Size"
[[ $(field Description) == "Live AI model pricing and benchmarks in your panel"* ]] ||
  fail "Description: $(field Description | head -1)"
depends=$(field Depends)
dependencies=$(sed 's/, /\n/g' <<<"$depends")
# From dpkg-shlibdeps: the C and C++ libraries and Qt's, with the versions the program was built
# against.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 \
  libqt6network6 libqt6qml6 libqt6quick6 libqt6keychain1; do
  grep -q "^$library (>= [^)]*)$" <<<"$dependencies" ||
    fail "Depends lacks a computed $library (>= version): $depends"
done
# Named by hand: the QML modules the views import, which Qt loads at run time.
for module in qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts \
  qml6-module-qtquick-shapes qml6-module-qtquick-window; do
  grep -qx "$module" <<<"$dependencies" || fail "Depends lacks $module: $depends"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb cannot read the control archive"

# The files themselves.
root=$work/root
dpkg-deb -x "$deb" "$root"
copyright=$root/usr/share/doc/pricelark/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' \
  "$copyright" || fail "the copyright file lacks the MIT licence text"
zcat "$root/usr/share/doc/pricelark/changelog.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version) || fail "dpkg cannot read the changelog"
[[ $logged == "$version" ]] || fail "the changelog's newest entry is $logged, not $version"
warnings=$(LANG=C MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/pricelark.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns about the packaged page:"$'\n'"$warnings"
program=$root/usr/bin/pricelark
file "$program" | grep -q ', stripped' || fail "the program is not stripped: $(file "$program")"
"$program" --help | grep -q -- '--print' || fail "the packaged program does not run"
# One version everywhere: the program says the package's version, and so do the newest entries
# of the release notes that desktops' software centres read.
said=$("$program" --version) || fail "pricelark --version failed"
[[ $said == "pricelark $version" ]] || fail "pricelark --version says '$said', not 'pricelark $version'"
released=$(appstreamcli metainfo-to-news --format yaml \
  "$root/usr/share/metainfo/app.pricelark.Pricelark.metainfo.xml" - 2>/dev/null |
  sed -n 's/^Version: //p' | head -1) || true
[[ $released == "$version" ]] || fail "the metainfo's newest release is '$released', not $version"

((status == 0)) && echo "$(basename "$deb"): contents, control fields and files as expected"
exit $status
