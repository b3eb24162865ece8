#!/usr/bin/env bash
# The PRICELARK_UPDATE_FEED build option: an address that is not a plain http(s) one is refused
# when the build is configured; a good one reaches the program; and since a package is updated
# by its package manager, cpack refuses to package a build that has a feed of its own.
# Only configures (nothing is compiled: cpack must stop before it installs anything).
#   check-update-feed-option.sh <source dir>
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {
  cmake -S "$source" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF -DPRICELARK_BENCH=OFF \
    -DPRICELARK_UPDATE_FEED="$1" >"$work/configure.log" 2>&1
}

# It goes into a C++ string literal.
if configure 'https://example.org/appcast.xml");'; then
  echo "FAIL: a feed address that would break out of its string literal was accepted" >&2
  exit 1
fi
grep -q 'PRICELARK_UPDATE_FEED must be an http(s) address' "$work/configure.log" || {
  cat "$work/configure.log" >&2
  echo "FAIL: configuring failed, but not because of the feed address" >&2
  exit 1
}
rm -rf "$work/build"

configure https://example.org/appcast.xml || {
  cat "$work/configure.log" >&2
  echo "FAIL: a build with an update feed does not configure" >&2
  exit 1
}
grep -q 'QStringLiteral("https://example.org/appcast.xml")' "$work/build/generated/UpdateFeed.cpp" || {
  echo "FAIL: the feed does not reach the program's source" >&2
  exit 1
}
if (cd "$work" && cpack -G DEB --config "$work/build/CPackConfig.cmake" -B "$work/out" \
  >"$work/cpack.log" 2>&1); then
  echo "FAIL: cpack packaged a build that checks its own update feed" >&2
  exit 1
fi
# (CMake wraps its messages: read the log as one line.)
tr -s ' \n' ' ' <"$work/cpack.log" | grep -q 'a package is updated by its package manager' || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack failed, but not because of the feed" >&2
  exit 1
}
if compgen -G "$work/out/*.deb" >/dev/null; then
  echo "FAIL: cpack refused, yet left a package behind" >&2
  exit 1
fi
echo "a bad feed address is refused, a good one configures, and cpack refuses to package it"
