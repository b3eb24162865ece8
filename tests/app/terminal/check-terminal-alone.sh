#!/bin/bash
# check-terminal-alone.sh <terminal_alone binary> <catalogue.json>
# The terminal modes' own program needs no Qt Quick, QML or Widgets library, and prints the
# label of a local catalogue in a home of its own.
set -u
binary=$1 catalogue=$2
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -E 'Qt6(Quick|Qml|Widgets)' <<<"$needed"; then
  echo "FAIL: the terminal modes load the libraries above" >&2
  exit 1
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
label=$(HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
  "$binary" --print --catalogue-url "$catalogue" --config-url "file://$home/no-config.json") || {
  echo "FAIL: terminal_alone --print failed" >&2
  exit 1
}
[[ $label == "✦ "* ]] || { echo "FAIL: unexpected label: $label" >&2; exit 1; }
echo "terminal modes alone: no Qt Quick, QML or Widgets; label: $label"
