#!/usr/bin/env bash
# How fast the popover opens and what it costs while it is open and after it closed, measured on
# the real binary under Xvfb on a private session bus, with a temporary home and the catalogue
# read from a local file (nothing reaches the network).
#
#   bench/popover.sh [build dir] [runs] [openings per run]
#
# The figures come from build/bench/bench_popover, which times each opening from the status
# item's Activate call to the first damage of the mapped popover window (X events, no polling).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
runs=${2:-5}
openings=${3:-5}
probe=$(realpath "$build/bench/bench_popover")
program=$(realpath "$build/src/app/pricelark")
catalogue=$root/tests/fixtures/2026-08-19.json

source bench/isolated-desktop.sh
dbus-run-session --config-file="$root/tests/support/session-bus.conf" -- \
  "$probe" "$program" "$catalogue" "$runs" "$openings"
