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
#   PV_PANEL_MENU_SHOT  when set: once the icon shows, it is clicked (right, then left when the right
#                     click opened nothing) and the menu must open: a new mapped override-redirect
#                     window of a menu's size beside the panel, whose pixels differ from the screen
#                     before the click; the screenshot goes there and its path is printed
#   PV_PANEL_DISPLAYS X display numbers FIRST-LAST: the X server is started on the first free one
#                     of them (default: the session picks one itself)
# Status 0 when the icon (and the menu, when asked for) shows, 1 otherwise (with the reason, the
# last screenshot and the logs).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
readonly kWatcherName=org.kde.StatusNotifierWatcher
readonly kPanelWindow=gtk-sni-tray-standalone

colours="${PV_PANEL_COLOURS:-1E90FF FF8C00}"
block="${PV_PANEL_BLOCK:-16}"
wait_seconds="${PV_PANEL_WAIT:-10}"
(($# > 0)) || set -- "$root/build/native/bin/reference_item"
[[ -x "$1" ]] || command -v "$1" >/dev/null || { echo "real_panel_test: no program $1" >&2; exit 1; }
menu_shot="${PV_PANEL_MENU_SHOT:-}"
tools=(gdbus import convert xwininfo python3)
[[ -z "$menu_shot" ]] || tools+=(xdotool compare Xvfb)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "real_panel_test: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/pulsivo-panel.XXXXXX")"
shot="${PV_PANEL_SHOT:-$work/shot.png}"
mkdir -p "$(dirname "$shot")"
program=""
xserver=""
cleanup() {
  if [[ -n "$program" ]] && kill -0 "$program" 2>/dev/null; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  "$root/tools/linux/panel_session.sh" stop "$work/session"
  if [[ -n "$xserver" ]]; then
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
  fi
  # The screenshot stays when it was asked for somewhere else.
  if [[ "$shot" == "$work/"* ]]; then find "$work" -mindepth 1 ! -name shot.png -delete; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
  echo "real_panel_test: FAIL: $1" >&2
  for log in "$work/program.log" "$work/session/panel.log" "$work/session/watcher.log" "$work/xvfb.log"; do
    [[ -s "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  echo "screenshot: $shot" >&2
  exit 1
}

# Our own display, even inside a desktop session: the screenshot must show only our panel.
unset DISPLAY
if [[ -n "${PV_PANEL_DISPLAYS:-}" ]]; then
  [[ "$PV_PANEL_DISPLAYS" =~ ^([0-9]+)-([0-9]+)$ ]] || fail "PV_PANEL_DISPLAYS is not FIRST-LAST: $PV_PANEL_DISPLAYS"
  for number in $(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"); do
    [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]] && continue
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xserver=$!
    for _ in $(seq 50); do
      kill -0 "$xserver" 2>/dev/null || break
      xwininfo -display ":$number" -root >/dev/null 2>&1 && { export DISPLAY=":$number"; break; }
      sleep 0.1
    done
    [[ -n "${DISPLAY:-}" ]] && break
    kill "$xserver" 2>/dev/null || true
    wait "$xserver" 2>/dev/null || true
    xserver=""
  done
  [[ -n "${DISPLAY:-}" ]] || fail "no free X display among $PV_PANEL_DISPLAYS"
  echo "display: $DISPLAY"
fi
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
found=""
for _ in $(seq "$wait_seconds"); do
  import -window root "$shot"
  if found="$(python3 "$root/tests/linux/find_pixels.py" "$shot" "${colour_options[@]}" --size "$block" --area "$area")"; then
    echo "$found"
    echo "screenshot: $shot"
    break
  fi
  found=""
  sleep 1
done
[[ -n "$found" ]] || fail "none of the colours ($colours) fills ${block}x${block} pixels in the panel"
[[ -n "$menu_shot" ]] || { echo "real_panel_test: PASS"; exit 0; }

# The menu. The icon is clicked in the middle of its largest block of colour.
read -r side x y < <(sed -n 's/^[0-9A-F]*: largest square \([0-9]*\)x[0-9]* at \([0-9]*\),\([0-9]*\)$/\1 \2 \3/p' <<<"$found" |
  sort -n | tail -n1)
[[ -n "${side:-}" ]] || fail "no place to click in: $found"
click_x=$((x + side / 2))
click_y=$((y + side / 2))
mkdir -p "$(dirname "$menu_shot")"
before="$work/before-menu.png"
import -window root "$before"

# Mapped override-redirect windows (menus, popups) on the screen, as "ID WxH+X+Y".
popups() {
  local id
  for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 }
      /Map State: IsViewable/ { viewable = 1 } /Override Redirect State: yes/ { popup = 1 }
      END { if (viewable && popup) printf "%s %dx%d+%d+%d\n", id, w, h, x, y }'
  done
}
# A popup that was not there before and has a menu's size: at least two lines of text, inside the screen.
new_menu() {
  local id geometry w h px py
  while read -r id geometry; do
    grep -q "^$id " <<<"$popups_before" && continue
    [[ "$geometry" =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} px=${BASH_REMATCH[3]} py=${BASH_REMATCH[4]}
    ((w >= 48 && h >= 40 && w <= 1024 && h <= 768 && px >= 0 && py >= 0)) || continue
    echo "$geometry"
    return 0
  done < <(popups)
  return 1
}
popups_before="$(popups)"
menu=""
for button in 3 1; do
  xdotool mousemove "$click_x" "$click_y" click "$button"
  echo "clicked: button $button at $click_x,$click_y"
  for _ in $(seq $((wait_seconds * 10))); do
    menu="$(new_menu)" && break
    sleep 0.1
  done
  [[ -n "$menu" ]] && break
done
[[ -n "$menu" ]] || fail "no menu window opened after a right or a left click on the icon"
echo "menu window: $menu"
sleep 0.5  # its contents drawn
import -window root "$menu_shot"
# The menu's pixels are not the screen's before the click: more than half of its area changed.
[[ "$menu" =~ ^([0-9]+)x([0-9]+) ]]
menu_area=$((BASH_REMATCH[1] * BASH_REMATCH[2]))
convert "$before" -crop "$menu" +repage "$work/menu-before.png"
convert "$menu_shot" -crop "$menu" +repage "$work/menu-after.png"
changed="$(compare -metric AE "$work/menu-before.png" "$work/menu-after.png" null: 2>&1 >/dev/null || true)"
changed="${changed%% *}"
[[ "$changed" =~ ^[0-9]+$ ]] || fail "the screenshots cannot be compared: $changed"
echo "menu pixels changed: $changed of $menu_area"
((changed * 2 > menu_area)) || { shot="$menu_shot"; fail "the menu's window shows what the screen showed before"; }
echo "menu screenshot: $menu_shot"
# Opened again, the menu is as tall: a first opening that learnt of its rows only as it opened
# would keep the height of the rows known before (GTK's menus then scroll).
xdotool key Escape
for _ in $(seq $((wait_seconds * 10))); do
  new_menu >/dev/null || break
  sleep 0.1
done
popups_before="$(popups)"
xdotool mousemove "$click_x" "$click_y" click "$button"
again=""
for _ in $(seq $((wait_seconds * 10))); do
  again="$(new_menu)" && break
  sleep 0.1
done
[[ -n "$again" ]] || fail "the menu did not open a second time"
echo "menu window, opened again: $again"
[[ "$menu" =~ ^[0-9]+x([0-9]+) ]] && first_height=${BASH_REMATCH[1]}
[[ "$again" =~ ^[0-9]+x([0-9]+) ]] && second_height=${BASH_REMATCH[1]}
((first_height == second_height)) ||
  fail "the menu opened first $first_height and then $second_height pixels tall: its first opening lacked rows"
echo "real_panel_test: PASS"
