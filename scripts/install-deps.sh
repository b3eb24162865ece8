#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the test suite need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build clang clang-format libclang-rt-14-dev pkg-config
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev-tools libgl-dev libxkbcommon-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtquick-dialogs
  qml6-module-qt5compat-graphicaleffects qml6-module-qt-labs-settings
  qml6-module-qtqml-models
  # X11: whether a compositing manager runs (the popover's rounded, translucent outline)
  libxcb1-dev
  # icons and fonts
  fonts-material-design-icons-iconfont fonts-dejavu-core
  # desktop services for the end-to-end tests
  dbus dbus-x11 xvfb xauth python3-dbus python3-gi python3-dbusmock libdbusmenu-tools
  # benchmarks and tools
  jq ccache libbenchmark-dev hyperfine libxcb-damage0-dev
  # the fast catalogue decoder
  libsimdjson-dev
  # the API key in the desktop's secret store, and a real Secret Service for its tests
  qtkeychain-qt6-dev gnome-keyring
  # the Debian package and its checks: cpack's dependency scan (dpkg-shlibdeps, file), the
  # desktop entry and metainfo validators, the man page renderer
  dpkg-dev file desktop-file-utils appstream man-db groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
