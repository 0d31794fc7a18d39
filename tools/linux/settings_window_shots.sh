#!/usr/bin/env bash
# Screenshots of the Linux settings window under Xvfb: at GDK_SCALE 1 and 2, with the light and the
# dark Adwaita theme, into build/linux/window-shots/ (or the folder given as the second argument).
#   settings_window_shots.sh [PULSIVO] [OUT_DIR]
# Each round starts pulsivo (which shows its settings window when started without --tray) on a
# private session bus and a virtual display of its own, and takes the window by its title.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
# By default the first build that has the program: linux, bench (both without sanitizers), native.
pulsivo=${1:-}
if [[ -z $pulsivo ]]; then
  for build in linux bench native; do
    [[ -x $here/build/$build/bin/pulsivo ]] && { pulsivo=$here/build/$build/bin/pulsivo; break; }
  done
fi
out=${2:-$here/build/linux/window-shots}
display_number=${PV_SHOT_DISPLAY:-160}
mkdir -p "$out"
[[ -n $pulsivo && -x $pulsivo ]] || { echo "no program at ${pulsivo:-build/*/bin/pulsivo}" >&2; exit 1; }

scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb ":$display_number" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shot() {  # scale theme name [name of a shot with the icon set list open]
  local scale=$1 theme=$2 name=$3
  local home="$scratch/$name"
  mkdir -p "$home"
  HOME=$home XDG_CONFIG_HOME=$home/.config GDK_SCALE=$scale GTK_THEME=$theme NO_AT_BRIDGE=1 GDK_BACKEND=x11 \
    dbus-run-session -- bash -c '
      "$1" & pid=$!
      id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$2\$" | head -1)
      sleep 1.5
      import -window "$id" "$3"
      if [[ -n $4 ]]; then
        # The icon set list opened: from the interface list, past the two radio buttons and the
        # internet check box.
        xdotool windowfocus --sync "$id"
        for key in Tab Tab Tab Tab space; do xdotool key "$key"; sleep 0.2; done
        sleep 1
        eval "$(xdotool getwindowgeometry --shell "$id")"
        import -window root -crop "${WIDTH}x$((HEIGHT + 300))+$X+$Y" "$4"
      fi
      kill $pid; wait $pid || true' _ "$pulsivo" "${PV_SHOT_TITLE:-Settings}" "$out/$name.png" "${4:+$out/$4.png}"
  echo "$out/$name.png"
  [[ -z ${4:-} ]] || echo "$out/$4.png"
}

shot 1 Adwaita scale1-light scale1-light-list
shot 1 Adwaita:dark scale1-dark
shot 2 Adwaita scale2-light
shot 2 Adwaita:dark scale2-dark
