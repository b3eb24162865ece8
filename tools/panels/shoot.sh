#!/usr/bin/env bash
# Starts a real desktop panel on a throw-away display and session bus, runs the tray app in it
# against the local fixture catalogue, waits until the panel has drawn the app's item and writes
# a cropped picture of the panel strip. It also reports which process owns the status-notifier
# watcher, which is what the app looks at to tell the panels apart.
#
#   tools/panels/shoot.sh PANEL BINARY OUT.png [app arguments...]
#   tools/panels/shoot.sh all BINARY DIR [app arguments...]   # every panel, DIR/PANEL.png
#
# PANEL is one of: mate xfce xfce-genmon lxqt lxqt-custom plasma gnome cinnamon waybar polybar
# i3blocks.
# The packages come from tools/panels/install.sh. The whole run gets a network namespace of its
# own (as root directly, otherwise inside a user namespace), so nothing can reach the internet.
# sway refuses to run as root, so a root waybar run switches to the unprivileged user
# "pricelark-panels" (created on first use).
#
# Everything lives in a temporary directory: HOME, the XDG directories, the bus socket, the
# panel's configuration and the logs. PANELSHOT_KEEP=1 keeps it (its path is printed);
# PANELSHOT_FACTS=FILE appends the watcher facts to FILE; PANELSHOT_HOLD=SECONDS keeps the
# session running that long after the picture, to look at it from outside (the display and bus
# addresses are printed). The app's arguments point at tests/fixtures/2026-08-19.json, at a
# configuration file that does not exist (so the built-in one answers) and at a dead site root.
# Exit status: 0 picture written, 1 failure, 2 bad command line, 3 the binary lacks a feature
# the panel needs (nothing written).
set -euo pipefail

self=$(readlink -f "$0")
here=$(dirname "$self")
root=$(cd "$here/../.." && pwd)
all_panels=(mate xfce xfce-genmon lxqt lxqt-custom plasma gnome cinnamon waybar polybar i3blocks)
sway_user=pricelark-panels
screen_w=1024 screen_h=768

usage() {
  sed -n '/^#   tools/p' "$self" | sed 's/^# *//' >&2
  echo "panels: ${all_panels[*]}" >&2
  exit 2
}

log() { printf '[%s] %s\n' "${panel:-panels}" "$*" >&2; }

# ---------------------------------------------------------------------------------------------
# Inside the private session: display, panel, app, picture.
# ---------------------------------------------------------------------------------------------

pids=()
start() { # name command... : runs in the background, output to $scratch/log/name.log
  local name=$1
  shift
  "$@" >"$scratch/log/$name.log" 2>&1 &
  pids+=($!)
}

stop_started() {
  local pid i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  for _ in $(seq 30); do
    local alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || return 0
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}

poll() { # seconds command... : true as soon as the command succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

bus_call() { # dest path method args... (org.freedesktop.DBus style, prints the reply)
  dbus-send --session --print-reply --dest="$1" "$2" "$3" "${@:4}" 2>/dev/null
}
has_owner() {
  bus_call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    "string:$1" | grep -q 'boolean true'
}
watcher_prop() {
  bus_call org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher "string:$1"
}
item_registered() { watcher_prop RegisteredStatusNotifierItems | grep -q 'string "'; }

# The picture: X11 through ImageMagick's import, Wayland through grim.
grab() { # file
  if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
    grim -g "$strip_x,$strip_y ${strip_w}x$strip_h" "$1"
  else
    import -silent -window root -crop "${strip_w}x$strip_h+$strip_x+$strip_y" +repage "$1"
  fi
}
signature() { identify -format '%#' "$1" 2>/dev/null; }

# Waits until the strip stops changing (the same pixels REPEATS grabs in a row after the first,
# 0.3 s apart) and, given a signature, until it differs from that one. Prints the final signature.
# Hosts fetch an item's icon and label in several round trips, so an item half drawn can look
# still for a moment: the wait after the app starts asks for a longer quiet spell.
settle() { # seconds [signature to move away from] [repeats]
  local deadline=$((SECONDS + $1)) away=${2:-} repeats=${3:-2} last="" same=0 sig
  while ((SECONDS < deadline)); do
    grab "$scratch/strip.png" 2>/dev/null || { sleep 0.3; continue; }
    sig=$(signature "$scratch/strip.png")
    if [[ -n $sig && $sig == "$last" && $sig != "$away" ]]; then
      ((++same >= repeats)) && { echo "$sig"; return 0; }
    else
      same=0
    fi
    last=$sig
    sleep 0.3
  done
  return 1
}

# A panel that is an X window of its own: the viewable top-level window spanning the screen's
# width along the wanted edge.
find_x_strip() { # top|bottom
  local edge=$1 id w h x y
  while read -r id w h x y; do
    ((w == screen_w && h >= 16 && h <= 120)) || continue
    if [[ $edge == top ]]; then ((y == 0)) || continue; else ((y + h == screen_h)) || continue; fi
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    strip_x=$x strip_y=$y strip_w=$w strip_h=$h
    return 0
  done < <(xwininfo -root -children 2>/dev/null |
    sed -nE 's/^ +(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4 \5/p')
  return 1
}

app_args() { # the app's own arguments: local fixture, no configuration document, no web pages
  printf '%s\n' --catalogue-url "file://$fixture" --config-url "file://$scratch/no-config.json" \
    --site-root "http://127.0.0.1:9/"
}

bar_command() { # format [once] : the status-bar command line, as one shell word list; --watch
  # keeps it running and printing, "once" prints one answer for bars that run it again and again
  local arg line watch=--watch
  [[ ${2:-} == once ]] && watch=""
  line=$(printf '%q ' "$binary" --print ${watch:+"$watch"} --format "$1")
  while IFS= read -r arg; do line+=$(printf '%q ' "$arg"); done < <(app_args)
  echo "$line"
}

start_xvfb() {
  exec {fd}>"$scratch/display"
  start xvfb Xvfb -displayfd "$fd" -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp \
    +extension GLX +extension RANDR
  exec {fd}>&-
  poll 20 test -s "$scratch/display" || { log "Xvfb did not start"; return 1; }
  DISPLAY=:$(head -n1 "$scratch/display")
  export DISPLAY
  poll 10 xdpyinfo >/dev/null
  # Services the bus starts on demand (applets, kded, dconf) need the display and this
  # environment too.
  dbus-update-activation-environment --all
}

# A second private bus standing in for the system bus: the shells connect to it at start-up
# (logind, accounts) and give up when there is none; on this one they find no services and
# carry on. The machine's own system bus is never touched.
start_system_bus() {
  sed -e 's|<type>session</type>|<type>system</type>|' \
    -e "s|unix:dir=$scratch|unix:path=$scratch/system_bus_socket|" \
    -e 's|<standard_session_servicedirs/>||' "$scratch/bus.conf" >"$scratch/system-bus.conf"
  start system-bus dbus-daemon --nofork --nopidfile --config-file="$scratch/system-bus.conf"
  poll 10 test -S "$scratch/system_bus_socket" || { log "the stand-in system bus did not start"; return 1; }
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$scratch/system_bus_socket
}

# Each panel: setup (environment, configuration files, processes) and how to find its strip.
# strip=x11:top|x11:bottom finds the panel window; fixed:Y:H crops a band of the screen
# (panels drawn by a compositing shell have no window of their own); tray=sni|xembed|none.

panel_mate() {
  export XDG_CURRENT_DESKTOP=MATE
  start_xvfb
  start mate-panel mate-panel
  strip=x11:top tray=sni
}

xfce_config() { # plugin names, written as the panel's only panel along the top edge
  local dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml n=1 ids="" plugins=""
  mkdir -p "$dir"
  for p in separator "$@"; do
    ids+="        <value type=\"int\" value=\"$n\"/>"$'\n'
    if [[ $p == separator ]]; then
      plugins+="    <property name=\"plugin-$n\" type=\"string\" value=\"separator\">"$'\n'
      plugins+="      <property name=\"expand\" type=\"bool\" value=\"true\"/>"$'\n'
      plugins+="      <property name=\"style\" type=\"uint\" value=\"0\"/>"$'\n'
      plugins+="    </property>"$'\n'
    else
      plugins+="    <property name=\"plugin-$n\" type=\"string\" value=\"$p\"/>"$'\n'
    fi
    n=$((n + 1))
  done
  cat >"$dir/xfce4-panel.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
$ids      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
$plugins  </property>
</channel>
EOF
}

panel_xfce() {
  export XDG_CURRENT_DESKTOP=XFCE
  xfce_config systray
  start_xvfb
  start xfce4-panel xfce4-panel --disable-wm-check
  strip=x11:top tray=sni
}

panel_xfce-genmon() {
  export XDG_CURRENT_DESKTOP=XFCE
  # genmon runs its command through the shell at every update.
  local args=()
  mapfile -t args < <(app_args)
  if ! "$binary" --print --format genmon "${args[@]}" >"$scratch/genmon-probe.txt" 2>&1; then
    log "this pricelark has no '--print --format genmon' yet:"
    sed 's/^/    /' "$scratch/genmon-probe.txt" | head -n3 >&2
    return 3
  fi
  printf '#!/bin/sh\nexec %s\n' "$(bar_command genmon once)" >"$scratch/genmon.sh"
  chmod +x "$scratch/genmon.sh"
  xfce_config genmon
  mkdir -p "$XDG_CONFIG_HOME/xfce4/panel"
  cat >"$XDG_CONFIG_HOME/xfce4/panel/genmon-2.rc" <<EOF
Command=$scratch/genmon.sh
UseLabel=0
Text=
UpdatePeriod=30000
Font=DejaVu Sans 10
EOF
  start_xvfb
  start xfce4-panel xfce4-panel --disable-wm-check
  strip=x11:top tray=none
}

panel_lxqt() {
  # The default panel (bottom edge, with the Status Notifier plugin) comes from
  # /usr/share/lxqt/panel.conf.
  export XDG_CURRENT_DESKTOP=LXQt XDG_CONFIG_DIRS=/etc/xdg:/usr/share
  start_xvfb
  start lxqt-panel lxqt-panel
  strip=x11:bottom tray=sni
}

# LXQt's panel draws only the star; its Custom Command plugin (shipped with lxqt-panel) can show
# the label beside it, run again every minute.
panel_lxqt-custom() {
  # The theme still comes from /usr/share/lxqt; the panel's own file from XDG_CONFIG_HOME wins.
  export XDG_CURRENT_DESKTOP=LXQt XDG_CONFIG_DIRS=/etc/xdg:/usr/share
  mkdir -p "$XDG_CONFIG_HOME/lxqt"
  cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<EOF
[General]
__userfile__=true

[panel1]
plugins=mainmenu, taskbar, customcommand, statusnotifier, worldclock
position=Bottom
desktop=0

[mainmenu]
type=mainmenu

[taskbar]
type=taskbar

[customcommand]
type=customcommand
command="$(bar_command text once | sed 's/"/\\"/g')| head -n1"
runWithBash=true
repeat=true
repeatTimer=60
text=%1
maxWidth=300

[statusnotifier]
type=statusnotifier

[worldclock]
type=worldclock
EOF
  start_xvfb
  start lxqt-panel lxqt-panel
  strip=x11:bottom tray=sni
}

panel_plasma() {
  export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  # The system tray asks kded for the watcher module; the bus starts kded with the environment
  # start_xvfb hands it.
  start_xvfb
  start plasmashell plasmashell --no-respawn
  strip=x11:bottom tray=sni
}

panel_gnome() {
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11 XDG_SESSION_DESKTOP=gnome
  gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
  gsettings set org.gnome.shell welcome-dialog-last-shown-version "'999'"
  start_system_bus
  start_xvfb
  start gnome-shell gnome-shell --x11
  strip=fixed:0:32 tray=sni
}

panel_cinnamon() {
  export XDG_CURRENT_DESKTOP=X-Cinnamon XDG_SESSION_TYPE=x11
  start_system_bus
  start_xvfb
  start cinnamon cinnamon --replace
  poll 60 has_owner org.Cinnamon || { log "cinnamon did not come up"; return 1; }
  # cinnamon-session would start it from /etc/xdg/autostart.
  start xapp-sn-watcher /usr/libexec/xapps/sn-watcher/xapp-sn-watcher
  strip=fixed:$((screen_h - 40)):40 tray=sni
}

panel_waybar() {
  export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
  cat >"$scratch/waybar.json" <<EOF
{
  "layer": "top", "position": "top", "height": 34,
  "modules-left": [],
  "modules-right": ["custom/pricelark", "tray", "clock"],
  "custom/pricelark": { "exec": "$(bar_command waybar)", "return-type": "json" },
  "tray": { "spacing": 8, "icon-size": 20 },
  "clock": { "format": "12:00" }
}
EOF
  cat >"$scratch/waybar.css" <<'EOF'
* { font-family: "DejaVu Sans"; font-size: 13px; }
window#waybar { background: #222; color: #eee; }
#custom-pricelark, #tray, #clock { padding: 0 8px; }
#custom-pricelark.stale { color: #f0a030; }
EOF
  cat >"$scratch/sway.conf" <<EOF
output HEADLESS-1 mode ${screen_w}x$screen_h
xwayland disable
exec waybar -c $scratch/waybar.json -s $scratch/waybar.css > $scratch/log/waybar.log 2>&1
EOF
  start sway sway -c "$scratch/sway.conf"
  poll 20 compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" ||
    { log "sway did not start"; return 1; }
  WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -n1)")
  export WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=wayland
  strip=fixed:0:34 tray=sni
}

panel_polybar() {
  start_xvfb
  mkdir -p "$XDG_CONFIG_HOME/polybar"
  cat >"$XDG_CONFIG_HOME/polybar/config.ini" <<EOF
[bar/shot]
width = 100%
height = 30
background = #222222
foreground = #eeeeee
font-0 = DejaVu Sans:size=11;2
padding = 1
module-margin = 1
modules-left = pricelark
modules-right = clock
tray-position = right
tray-maxsize = 20
tray-padding = 4

[module/pricelark]
type = custom/script
exec = $(bar_command polybar)
tail = true

[module/clock]
type = custom/text
content = 12:00
EOF
  start polybar polybar -c "$XDG_CONFIG_HOME/polybar/config.ini" shot
  strip=x11:top tray=xembed
}

panel_i3blocks() {
  start_xvfb
  mkdir -p "$XDG_CONFIG_HOME/i3"
  cat >"$XDG_CONFIG_HOME/i3/blocks.conf" <<EOF
[pricelark]
command=$(bar_command i3blocks)
interval=persist
format=json

[clock]
full_text=12:00
EOF
  cat >"$XDG_CONFIG_HOME/i3/config" <<EOF
# i3 config file (v4)
font pango:DejaVu Sans 10
bar {
  position top
  status_command i3blocks -c $XDG_CONFIG_HOME/i3/blocks.conf
}
EOF
  start i3 i3 -c "$XDG_CONFIG_HOME/i3/config"
  strip=x11:top tray=xembed
}

# What the app keys on: the process that owns the watcher, and what the watcher knows.
report_watcher() {
  {
    echo "panel: $panel"
    if has_owner org.kde.StatusNotifierWatcher; then
      local pid
      pid=$(bus_call org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
        string:org.kde.StatusNotifierWatcher | awk '/uint32/ {print $2}')
      echo "watcher pid: $pid"
      echo "watcher cmdline: $(tr '\0' ' ' </proc/"$pid"/cmdline | sed 's/ $//')"
      echo "host registered: $(watcher_prop IsStatusNotifierHostRegistered |
        awk '/boolean/ {print $NF}')"
      local items item
      items=$(watcher_prop RegisteredStatusNotifierItems | sed -n 's/.*string "\(.*\)"/\1/p')
      echo "items: $(paste -sd' ' <<<"$items")"
      # What the app told the host: the label it asks for beside the icon.
      item=$(head -n1 <<<"$items")
      if [[ -n $item ]]; then
        # Hosts list an item as "service/path" or, in GNOME's case, "service@/path".
        local service=${item%%[@/]*} path=/${item#*/}
        [[ $item == */* ]] || path=/StatusNotifierItem
        echo "item XAyatanaLabel: $(bus_call "$service" "$path" org.freedesktop.DBus.Properties.Get \
          string:org.kde.StatusNotifierItem string:XAyatanaLabel | sed -n 's/.*string "\(.*\)"/\1/p')"
      fi
    else
      echo "watcher: none (no org.kde.StatusNotifierWatcher on the bus)"
    fi
  } | tee "$scratch/facts.txt" >&2
}

# Clicks the middle of what the app added to the strip and keeps a picture of the whole screen,
# with the calls the panel made on the item (Activate, ContextMenu, the menu's AboutToShow...).
click_item() { # left|right
  local button w h x y
  [[ -n ${WAYLAND_DISPLAY:-} ]] && { log "no clicks on headless sway: its seat has no pointer device"; return 0; }
  case $1 in left) button=1 ;; right) button=3 ;; *) log "PANELSHOT_CLICK is left or right"; return 1 ;; esac
  # The star's own green, where the panel draws the icon; otherwise whatever the app changed (a
  # host that draws only the label). Other items move aside when the app's arrives, so the
  # changed area alone can be wider than the item.
  local star=(-alpha off -fuzz 12% -fill '#ff00ff' -opaque '#d4f93c' -fuzz 0 -fill black
    +opaque '#ff00ff' -fill white -opaque '#ff00ff')
  if [[ $(convert "$scratch/out.png" "${star[@]}" -format '%[fx:mean>0]' info:) == 1 ]]; then
    read -r w h x y < <(convert "$scratch/out.png" "${star[@]}" -trim -format '%w %h %X %Y\n' info: | tr -d +)
  else
    read -r w h x y < <(convert "$scratch/panel-alone.png" "$scratch/out.png" -compose difference \
      -composite -colorspace gray -threshold 2% -trim -format '%w %h %X %Y\n' info: | tr -d +)
  fi
  x=$((strip_x + x + w / 2)) y=$((strip_y + y + h / 2))
  start monitor dbus-monitor --session "type='method_call',interface='org.kde.StatusNotifierItem'" \
    "type='method_call',interface='com.canonical.dbusmenu'" \
    "type='method_call',interface='org.freedesktop.Application'"
  sleep 0.5
  xdotool mousemove "$x" "$y" click "$button"
  local last="" sig deadline=$((SECONDS + 15)) same=0
  while ((SECONDS < deadline && same < 4)); do
    sleep 0.4
    import -silent -window root "$scratch/click.png"
    sig=$(signature "$scratch/click.png")
    if [[ $sig == "$last" ]]; then same=$((same + 1)); else same=0; fi
    last=$sig
  done
  {
    echo "$1 click at $x,$y; calls on the item:"
    awk '/member=/ {for (i = 1; i <= NF; i++) if ($i ~ /^(interface|member)=/) printf "%s ", $i; print ""}' \
      "$scratch/log/monitor.log" | grep -v 'interface=org.freedesktop.DBus;' | sed 's/^/  /' | uniq
  } | tee -a "$scratch/facts.txt" >&2
}

inside_session() { # runs under dbus-run-session
  trap stop_started EXIT
  mkdir -p "$scratch/log"

  "panel_$panel" || return $?

  # The panel is up: its watcher on the bus (where it has one) and its strip drawn and still.
  if [[ $tray == sni ]]; then
    poll 90 has_owner org.kde.StatusNotifierWatcher ||
      { log "no org.kde.StatusNotifierWatcher appeared"; return 1; }
  fi
  case $strip in
    x11:*) poll 90 find_x_strip "${strip#x11:}" || { log "no panel window along the ${strip#x11:} edge"; return 1; } ;;
    fixed:*) IFS=: read -r _ strip_y strip_h <<<"$strip"; strip_x=0 strip_w=$screen_w ;;
  esac
  local before
  before=$(settle 60) || { log "the panel never stopped changing"; return 1; }
  cp "$scratch/strip.png" "$scratch/panel-alone.png"

  if [[ $tray != none ]]; then
    local args=()
    mapfile -t args < <(app_args)
    start pricelark "$binary" "${args[@]}" "${extra[@]}"
    if [[ $tray == sni ]]; then
      poll 30 item_registered || { log "the app's item did not register with the watcher"; return 1; }
    fi
  fi
  # A panel without a tray shows the bar command's output from the start: nothing to wait for
  # but a quiet strip.
  [[ $tray == none ]] && before=""
  settle 60 "$before" 8 >/dev/null ||
    { log "the panel did not change after the app started"; cp "$scratch/strip.png" "$scratch/out.png"; report_watcher; return 1; }
  cp "$scratch/strip.png" "$scratch/out.png"
  report_watcher
  [[ -n ${PANELSHOT_CLICK:-} ]] && click_item "$PANELSHOT_CLICK"
  if [[ -n ${PANELSHOT_HOLD:-} ]]; then
    log "holding for $PANELSHOT_HOLD s: DISPLAY=${DISPLAY:-} WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-} DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
    sleep "$PANELSHOT_HOLD"
  fi
}

# ---------------------------------------------------------------------------------------------
# Outside: argument checks, the temporary world, teardown.
# ---------------------------------------------------------------------------------------------

# Every process of one run carries PANELSHOT_RUN in its environment, including the ones the bus
# starts on demand (dconf, xfconfd, kded): teardown ends those by their ids.
end_marked() { # marker
  local signal pid found
  for signal in TERM TERM KILL; do
    found=0
    while read -r pid; do
      [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
      kill "-$signal" "$pid" 2>/dev/null && found=1
    done < <(grep -lszFx "PANELSHOT_RUN=$1" /proc/[0-9]*/environ 2>/dev/null |
      sed 's|/proc/\([0-9]*\)/environ|\1|')
    ((found)) || return 0
    sleep 1
  done
}

shoot_one() { # panel binary out extra...
  panel=$1 binary=$(readlink -f "$2") out=$3
  shift 3
  extra=("$@")
  [[ " ${all_panels[*]} " == *" $panel "* ]] || { log "unknown panel"; usage; }
  [[ -x $binary ]] || { log "not an executable: $binary"; exit 2; }
  fixture=$root/tests/fixtures/2026-08-19.json

  scratch=$(mktemp -d "/tmp/panelshot-$panel.XXXXXX")
  chmod 755 "$scratch"
  trap 'end_marked "$scratch"; if [[ ${PANELSHOT_KEEP:-} == 1 ]]; then log "kept $scratch"; else rm -rf "$scratch"; fi' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mkdir -p "$scratch"/{home,config,data,cache,state,runtime,log}
  chmod 700 "$scratch/runtime"
  cat >"$scratch/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$scratch</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

  local env=(
    "PANELSHOT_RUN=$scratch" "PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"
    "HOME=$scratch/home" "XDG_CONFIG_HOME=$scratch/config" "XDG_DATA_HOME=$scratch/data"
    "XDG_CACHE_HOME=$scratch/cache" "XDG_STATE_HOME=$scratch/state"
    "XDG_RUNTIME_DIR=$scratch/runtime" "LANG=C.UTF-8" "NO_AT_BRIDGE=1"
    "PANELSHOT_HOLD=${PANELSHOT_HOLD:-}" "PANELSHOT_CLICK=${PANELSHOT_CLICK:-}"
  )
  local script=$self user=()
  if [[ $panel == waybar && $EUID == 0 ]]; then
    id "$sway_user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$sway_user"
    # That user may not reach into a root-only checkout: it gets copies.
    if ! runuser -u "$sway_user" -- test -r "$self" -a -r "$fixture" -a -x "$binary"; then
      mkdir -p "$scratch/copies"
      cp "$self" "$fixture" "$binary" "$scratch/copies/"
      script=$scratch/copies/$(basename "$self") fixture=$scratch/copies/$(basename "$fixture")
      binary=$scratch/copies/$(basename "$binary")
    fi
    chown -R "$sway_user:" "$scratch"
    user=(runuser -u "$sway_user" --)
  fi
  local inner=("${user[@]}" env -i "${env[@]}" dbus-run-session --config-file="$scratch/bus.conf"
    -- bash "$script" --session "$panel" "$binary" "$scratch" "$fixture" "${extra[@]}")
  if [[ $EUID == 0 ]]; then
    inner=(unshare --net -- "${inner[@]}")
  elif unshare --user --map-current-user --net true 2>/dev/null; then
    inner=(unshare --user --map-current-user --net -- "${inner[@]}")
  else
    log "no network namespace to be had (user namespaces are off): the run is not cut off from the network"
  fi

  local status=0
  "${inner[@]}" || status=$?
  if [[ -s $scratch/out.png ]]; then
    mkdir -p "$(dirname "$out")"
    cp "$scratch/out.png" "$out"
    if ((status == 0)); then log "wrote $out"; else log "wrote $out (but see above)"; fi
  fi
  [[ -s $scratch/click.png ]] && cp "$scratch/click.png" "${out%.png}-$PANELSHOT_CLICK-click.png"
  if [[ -n ${PANELSHOT_FACTS:-} && -s $scratch/facts.txt ]]; then
    { cat "$scratch/facts.txt"; echo; } >>"$PANELSHOT_FACTS"
  fi
  if ((status != 0 && status != 3)); then
    for f in "$scratch"/log/*.log; do
      [[ -s $f ]] || continue
      log "--- $(basename "$f") (last lines)"
      tail -n 15 "$f" >&2
    done
  fi
  return "$status"
}

case ${1:-} in
  --session)
    panel=$2 binary=$3 scratch=$4 fixture=$5
    shift 5
    extra=("$@")
    inside_session
    ;;
  all)
    [[ $# -ge 3 ]] || usage
    binary=$2 dir=$3
    shift 3
    failed=() skipped=()
    for p in "${all_panels[@]}"; do
      status=0
      "$self" "$p" "$binary" "$dir/$p.png" "$@" || status=$?
      case $status in 0) ;; 3) skipped+=("$p") ;; *) failed+=("$p") ;; esac
    done
    echo "pictures in $dir; skipped: ${skipped[*]:-none}; failed: ${failed[*]:-none}" >&2
    ((${#failed[@]} == 0))
    ;;
  -h | --help | "") usage ;;
  *)
    [[ $# -ge 3 ]] || usage
    shoot_one "$@"
    ;;
esac
