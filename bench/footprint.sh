#!/usr/bin/env bash
# The tray's footprint: resident memory with the popover never opened, after opening it, and
# wake-ups per minute while idle (popover closed), on a private session bus under Xvfb, with
# the catalogue read from a local file (nothing reaches the network).
#
#   bench/footprint.sh [build dir] [idle seconds]
#
# Wake-ups are counted as the context switches of all the app's threads (voluntary and not)
# over the idle period: every time a thread wakes up and goes back to sleep counts one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [[ ${1:-} == --inside ]]; then
  shift
  program=$1 catalogue=$2 idle=$3 scratch=$4
  service=app.pricelark.Pricelark
  path=/app/pricelark/Pricelark

  call() { # method [args as a Python expression]
    /usr/bin/python3 - "$1" "${2:-}" <<'PY'
import sys, dbus
bus = dbus.SessionBus()
app = bus.get_object('app.pricelark.Pricelark', '/app/pricelark/Pricelark')
method, args = sys.argv[1], sys.argv[2]
getattr(app, method)(*eval(args or '()'), dbus_interface='org.freedesktop.Application')
PY
  }
  rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
  pss_kib() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
  switches() {
    local total=0 n
    for task in /proc/"$1"/task/*; do
      n=$(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status" 2>/dev/null || echo 0)
      total=$((total + n))
    done
    echo "$total"
  }
  mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }

  "$program" --catalogue-url "file://$catalogue" --config-url "file://$scratch/none.json" \
    --site-root "http://127.0.0.1:1/" >"$scratch/app.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner "string:$service" 2>/dev/null | grep -q true && break
    sleep 0.2
  done
  # Start-up work (first refresh, history, notices) settles.
  sleep 10
  echo "threads: $(ls /proc/$pid/task | wc -l)"
  echo "popover never opened: RSS $(mib "$(rss_kib $pid)"), PSS $(mib "$(pss_kib $pid)")"

  before=$(switches $pid)
  sleep "$idle"
  after=$(switches $pid)
  awk -v d=$((after - before)) -v s="$idle" \
    'BEGIN {printf "idle, popover closed: %d wake-ups in %d s = %.1f per minute\n", d, s, d * 60 / s}'

  call Activate '({},)'
  sleep 5
  echo "popover opened: RSS $(mib "$(rss_kib $pid)"), PSS $(mib "$(pss_kib $pid)")"
  before=$(switches $pid)
  sleep 20
  after=$(switches $pid)
  awk -v d=$((after - before)) \
    'BEGIN {printf "popover open (animations running): %.1f wake-ups per minute\n", d * 3}'
  call Activate '({},)'
  sleep 2
  echo "popover closed again: RSS $(mib "$(rss_kib $pid)")"

  call ActivateAction '("quit", [], {})' || kill "$pid"
  wait "$pid" || true
  exit 0
fi

build=${1:-build}
idle=${2:-60}
program=$(realpath "$build/src/app/pricelark")
catalogue=$root/tests/fixtures/2026-08-19.json
source bench/isolated-desktop.sh
dbus-run-session -- "$0" --inside "$program" "$catalogue" "$idle" "$scratch"
