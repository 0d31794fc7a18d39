#!/usr/bin/env bash
# Screenshots of Pulsivo's icon in a real panel (gtk-sni-tray-standalone under Xvfb): at scale 1
# and 2, on a light and on a dark panel, into build/linux/panel-shots/ (or the folder given).
#   panel_shots.sh [PULSIVO] [OUT_DIR]
# Light or dark is the desktop's theme as the program reads it without a settings portal
# (GTK_THEME); the bar's colour matches it. The icon shows the Mono set, whose light pictures differ. Each shot is the panel's strip, cut from the screen.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
pulsivo=${1:-$here/build/linux/bin/pulsivo}
out=${2:-$here/build/linux/panel-shots}
[[ -x $pulsivo ]] || { echo "no program at $pulsivo" >&2; exit 1; }
mkdir -p "$out"
scratch=$(mktemp -d)
session=""
pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  [[ -n $session ]] && "$here/tools/linux/panel_session.sh" stop "$session" || true
  rm -rf "$scratch"
}
trap cleanup EXIT

shot() {  # scale theme colour name
  local scale=$1 theme=$2 colour=$3 name=$4
  session="$scratch/$name"
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS  # a display and a bus of each shot's own
  local size=32 pixels=$((32 * scale))
  eval "$(GDK_SCALE=$scale GTK_THEME=$theme PV_PANEL_SIZE=$size PV_PANEL_COLOUR=$colour \
    "$here/tools/linux/panel_session.sh" start "$session")"
  # The Mono set, which has pictures of its own for light panels.
  mkdir -p "$session/config/pulsivo"
  printf '[{PULSIVO-ALL}]\r\nIconSet=Mono\r\n' >"$session/config/pulsivo/PvoIntfs.ini"
  XDG_CONFIG_HOME="$session/config" GTK_THEME=$theme GDK_SCALE=$scale "$pulsivo" --tray 2>"$session/pulsivo.log" &
  pid=$!
  sleep 4
  import -window root -crop "$((pixels * 8))x$((pixels + 8))+0+0" "$out/$name.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  "$here/tools/linux/panel_session.sh" stop "$session"
  session=""
  echo "panel screenshot: $out/$name.png"
}

shot 1 Adwaita '#d8d8d8' scale1-light
shot 1 Adwaita:dark '#2b2b2b' scale1-dark
shot 2 Adwaita '#d8d8d8' scale2-light
shot 2 Adwaita:dark '#2b2b2b' scale2-dark
