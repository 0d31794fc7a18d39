#!/usr/bin/env bash
# A desktop session of our own for panel icons: an X server (Xvfb, 1024x768x24, on a display number
# it picks itself) unless DISPLAY is set, a private session bus, a StatusNotifierWatcher
# (status-notifier-watcher) and a real panel that hosts the items (gtk-sni-tray-standalone, a light
# grey bar across the top of the screen, 32 pixels high). Nothing of the user's session is touched.
#
#   eval "$(tools/linux/panel_session.sh start [--no-panel] DIR)"
#       starts everything, keeps logs and process ids in DIR (created if missing), and prints the
#       exports of DISPLAY (and NO_AT_BRIDGE) and DBUS_SESSION_BUS_ADDRESS for eval. --no-panel: bus and watcher
#       only (no X server, no panel). Status 1, with the reason on standard error and everything
#       already started stopped again, when a part does not come up.
#   tools/linux/panel_session.sh stop DIR
#       ends what start started in DIR (only those processes, by their ids), newest first.
#
# Environment: PV_PANEL_SIZE (panel height in pixels, default 32), PV_PANEL_COLOUR (the bar's
# colour, default #d8d8d8: a light panel), GDK_SCALE (the panel's scale).
set -euo pipefail

readonly kWatcherName=org.kde.StatusNotifierWatcher
readonly kWatcherPath=/StatusNotifierWatcher
readonly kScreen=1024x768x24
readonly kWaitSteps=100   # tenths of a second a part may take to come up
panel_size="${PV_PANEL_SIZE:-32}"
panel_colour="${PV_PANEL_COLOUR:-#d8d8d8}"

usage() {
  echo "usage: panel_session.sh start [--no-panel] DIR | stop DIR" >&2
  exit 2
}

# Remembers a started process: its id and its command name, checked again before it is ended.
remember() {
  echo "$1 $2" >>"$dir/pids"
}

stop_session() {
  [[ -f "$dir/pids" ]] || return 0
  local pid name
  tac "$dir/pids" | while read -r pid name; do
    # A process id taken over by another program since is left alone.
    if [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == "${name:0:15}" ]]; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq "$kWaitSteps"); do
        [[ -e "/proc/$pid" && "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ]] || break
        sleep 0.1
      done
    fi
  done
  rm -f "$dir/pids"
}

fail() {
  echo "panel_session: $1 (logs in $dir)" >&2
  stop_session
  exit 1
}

# Waits until the command succeeds; false after the time is up.
wait_for() {
  for _ in $(seq "$kWaitSteps"); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

watcher_property() {
  gdbus call --session --dest "$kWatcherName" --object-path "$kWatcherPath" \
    --method org.freedesktop.DBus.Properties.Get "$kWatcherName" "$1" 2>/dev/null
}
watcher_answers() { watcher_property ProtocolVersion >/dev/null; }
host_registered() { [[ "$(watcher_property IsStatusNotifierHostRegistered)" == *true* ]]; }
display_ready() { [[ -s "$dir/display" ]]; }

start_session() {
  local with_panel=$1
  mkdir -p "$dir"
  # Another session's processes are never ours to stop.
  if [[ -s "$dir/pids" ]]; then
    echo "panel_session: a session is already running in $dir" >&2
    exit 1
  fi
  for tool in dbus-daemon gdbus status-notifier-watcher; do
    command -v "$tool" >/dev/null || fail "$tool missing (tools/deps.sh installs it)"
  done

  if ((with_panel)) && [[ -z "${DISPLAY:-}" ]]; then
    command -v Xvfb >/dev/null || fail "Xvfb missing (tools/deps.sh installs it)"
    # Xvfb picks a free display number itself and writes it to the descriptor.
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 "$kScreen" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    remember $! Xvfb
    wait_for display_ready || fail "Xvfb did not start"
    DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
    export DISPLAY
  fi

  local bus
  bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)" || fail "no session bus"
  remember "$(sed -n 2p <<<"$bus")" dbus-daemon
  DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")"
  export DBUS_SESSION_BUS_ADDRESS

  status-notifier-watcher >"$dir/watcher.log" 2>&1 &
  remember $! status-notifier-watcher
  wait_for watcher_answers || fail "the watcher does not answer"

  if ((with_panel)); then
    command -v gtk-sni-tray-standalone >/dev/null || fail "gtk-sni-tray-standalone missing (tools/deps.sh installs it)"
    # No accessibility bus: it would be started on our bus and outlive the panel for a while.
    export NO_AT_BRIDGE=1
    gtk-sni-tray-standalone --top --size "$panel_size" --color "$panel_colour" --length '1 % 1' \
      >"$dir/panel.log" 2>&1 &
    remember $! gtk-sni-tray-standalone
    wait_for host_registered || fail "the panel did not register as a host"
    echo "export DISPLAY='$DISPLAY' NO_AT_BRIDGE=1"
  fi
  echo "export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'"
}

(($# >= 2)) || usage
command=$1
shift
no_panel=0
if [[ "$command" == start && "$1" == --no-panel ]]; then
  no_panel=1
  shift
fi
(($# == 1)) || usage
dir=$1
case "$command" in
  start) start_session $((!no_panel)) ;;
  stop) stop_session ;;
  *) usage ;;
esac
