#!/usr/bin/env bash
# The desktop entries and the AppStream metainfo validate without a hint, and they carry the
# names and the licence a launcher or a software centre shows.
#   check-desktop-files.sh <source dir>
set -euo pipefail
packaging=$1/packaging
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

for entry in "$packaging/app.pricelark.Pricelark.desktop" \
  "$packaging/autostart/app.pricelark.Pricelark.desktop"; do
  if ! out=$(desktop-file-validate "$entry" 2>&1) || [[ -n $out ]]; then
    fail "desktop-file-validate $entry:"$'\n'"$out"
  fi
done

metainfo=$packaging/app.pricelark.Pricelark.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate:"$'\n'"$out"

# A launcher finds the app by the panel's name and by the project's.
keywords=$(sed -n 's/^Keywords=//p' "$packaging/app.pricelark.Pricelark.desktop")
for name in Lumenrow Pricelark; do
  [[ ";$keywords" == *";$name;"* ]] || fail "the desktop entry's Keywords lack $name: $keywords"
  grep -q "<keyword>$name</keyword>" "$metainfo" || fail "the metainfo's keywords lack $name"
done

grep -q '<project_license>MIT</project_license>' "$metainfo" ||
  fail "the metainfo's project_license is not MIT"
head -1 "$1/LICENSE" | grep -qx 'MIT License' || fail "LICENSE is not the MIT licence"

((status == 0)) && echo "desktop entries and metainfo: valid, named and licensed"
exit $status
