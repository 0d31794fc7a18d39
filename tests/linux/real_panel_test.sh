#!/usr/bin/env bash
# A program's icon in a real panel: starts a session of our own (tools/linux/panel_session.sh: Xvfb,
# private bus, status-notifier-watcher, gtk-sni-tray-standalone), starts the program, waits until
# the watcher lists an item of that process, then takes screenshots of the screen until the
# program's colours fill a square of the expected size inside the panel's window.
#
# Usage: tests/linux/real_panel_test.sh [PROGRAM [ARGS...]]
#   default program: the reference item of the native build (build/native/bin/reference_item)
# Environment:
#   PV_PANEL_COLOURS  the picture's colours, RRGGBB, separated by spaces (default: the reference's
#                     two, 1E90FF FF8C00); one of them must show
#   PV_PANEL_BLOCK    the smallest side of the square, in pixels (default 16)
#   PV_PANEL_SHOT     where the screenshot goes (default: a new temporary folder); its path is printed
#   PV_PANEL_WAIT     seconds to wait for the item and for its pixels (default 10)
# Status 0 when the icon shows, 1 otherwise (with the reason, the last screenshot and the logs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly kWatcherName=org.kde.StatusNotifierWatcher
readonly kPanelWindow=gtk-sni-tray-standalone

colours="${PV_PANEL_COLOURS:-1E90FF FF8C00}"
block="${PV_PANEL_BLOCK:-16}"
wait_seconds="${PV_PANEL_WAIT:-10}"
(($# > 0)) || set -- "$root/build/native/bin/reference_item"
[[ -x "$1" ]] || command -v "$1" >/dev/null || { echo "real_panel_test: no program $1" >&2; exit 1; }
for tool in gdbus import convert xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "real_panel_test: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/pulsivo-panel.XXXXXX")"
shot="${PV_PANEL_SHOT:-$work/shot.png}"
mkdir -p "$(dirname "$shot")"
program=""
cleanup() {
  if [[ -n "$program" ]] && kill -0 "$program" 2>/dev/null; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  "$root/tools/linux/panel_session.sh" stop "$work/session"
  # The screenshot stays when it was asked for somewhere else.
  if [[ "$shot" == "$work/"* ]]; then find "$work" -mindepth 1 ! -name shot.png -delete; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
  echo "real_panel_test: FAIL: $1" >&2
  for log in "$work/program.log" "$work/session/panel.log" "$work/session/watcher.log"; do
    [[ -s "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  echo "screenshot: $shot" >&2
  exit 1
}

# Our own display, even inside a desktop session: the screenshot must show only our panel.
unset DISPLAY
eval "$("$root/tools/linux/panel_session.sh" start "$work/session")"

"$@" >"$work/program.log" 2>&1 &
program=$!

# Every item the watcher lists, as bus names (a watcher may append the object path).
registered_items() {
  gdbus call --session --dest "$kWatcherName" --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get "$kWatcherName" RegisteredStatusNotifierItems 2>/dev/null |
    grep -o "'[^']*'" | tr -d "'" | cut -d/ -f1
}
owner_pid() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}
program_item() {
  local name
  for name in $(registered_items); do
    [[ "$(owner_pid "$name")" == "$program" ]] && { echo "$name"; return 0; }
  done
  return 1
}

steps=$((wait_seconds * 10))
item=""
for _ in $(seq "$steps"); do
  kill -0 "$program" 2>/dev/null || fail "the program ended before it showed an item"
  item="$(program_item)" && break
  sleep 0.1
done
[[ -n "$item" ]] || fail "the watcher lists no item of the program after ${wait_seconds} s"
echo "registered: $item"

# The panel's bar: the largest window the panel process has on the screen.
panel_area() {
  xwininfo -root -tree | grep "\"$kPanelWindow\"" |
    grep -o '[0-9]\+x[0-9]\++-\?[0-9]\++-\?[0-9]\+ ' |
    awk -Fx '{ split($2, rest, "+"); print $1 * rest[1], $0 }' | sort -n | tail -n1 | cut -d' ' -f2
}
area="$(panel_area)"
[[ -n "$area" ]] || fail "no panel window on the screen"
echo "panel: $area"

colour_options=()
for colour in $colours; do colour_options+=(--colour "$colour"); done
for _ in $(seq "$wait_seconds"); do
  import -window root "$shot"
  if python3 "$root/tests/linux/find_pixels.py" "$shot" "${colour_options[@]}" --size "$block" --area "$area"; then
    echo "screenshot: $shot"
    echo "real_panel_test: PASS"
    exit 0
  fi
  sleep 1
done
fail "none of the colours ($colours) fills ${block}x${block} pixels in the panel"
