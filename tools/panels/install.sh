#!/usr/bin/env bash
# Installs the Debian 12 packages tools/panels/shoot.sh needs, for every panel or for the ones
# named. Several desktops' worth (about 760 packages, 1.5 GB, on a machine that already builds
# the app), so it is kept apart from scripts/install-deps.sh: builds and CI never need a desktop.
#
#   tools/panels/install.sh                # every panel
#   tools/panels/install.sh xfce waybar    # the shared tools and these panels' packages
#   tools/panels/install.sh --list gnome   # print the packages instead
set -euo pipefail

common=(
  xvfb x11-utils xdotool imagemagick dbus-daemon dbus-bin util-linux passwd libglib2.0-bin
  fonts-dejavu-core adwaita-icon-theme hicolor-icon-theme
)
declare -A panel=(
  [mate]="mate-panel"
  [xfce]="xfce4-panel xfconf"
  [xfce-genmon]="xfce4-panel xfconf xfce4-genmon-plugin"
  [lxqt]="lxqt-panel"
  [lxqt-custom]="lxqt-panel"
  [plasma]="plasma-workspace plasma-desktop kded5 breeze-icon-theme"
  [gnome]="gnome-shell gnome-shell-extension-appindicator"
  [cinnamon]="cinnamon xapp-sn-watcher"
  [waybar]="sway waybar grim qt6-wayland"
  [polybar]="polybar"
  [i3blocks]="i3-wm i3blocks"
)

list=false
if [[ ${1:-} == --list ]]; then
  list=true
  shift
fi
names=("$@")
((${#names[@]})) || names=("${!panel[@]}")

packages=("${common[@]}")
for name in "${names[@]}"; do
  [[ -n ${panel[$name]:-} ]] || { echo "unknown panel: $name (known: ${!panel[*]})" >&2; exit 2; }
  read -ra more <<<"${panel[$name]}"
  packages+=("${more[@]}")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
sudo=()
((EUID == 0)) || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
