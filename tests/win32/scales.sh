#!/usr/bin/env bash
# The tray's pictures at 100, 125, 150, 175, 200 and 250 % under Wine. For each scale, the tray
# picture tests of win32_tests run in a copy of the test prefix whose LogPixels (HKCU\Control
# Panel\Desktop) holds the scale's DPI. Wine reads it once per process, at its start, and has no DPI
# per monitor: every process of the prefix, Wine's tray (explorer.exe) among them, ends between two
# scales. Each test that keeps the icon Pulsivo.exe would make in the tray (a shipped set's, and a
# set of fully opaque pictures) leaves the picture the tray must show beside its flag file; a
# screenshot of the Xvfb screen is taken and Wine's tray window is searched for that picture.
# The screenshots go to the folder given, for the documentation.
# Usage: scales.sh <win32_tests.exe> <screenshot folder>. Exit 77 (skipped) without an X display.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
exe="$1"
shots="$2"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "skipped: no X display (tools/test.sh runs the tests inside xvfb-run)"
  exit 77
fi
for tool in import convert identify xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/deps.sh installs it)"; exit 1; }
done

# PV_SCALES may name fewer scales, e.g. "144".
read -r -a scales <<<"${PV_SCALES:-96 120 144 168 192 240}"
# The tests that hold their icon for a screenshot, by the name each gives its screenshot.
held=(shipped opaque)

base="${PV_WINEPREFIX:-$root/build/mingw/wineprefix}"
mkdir -p "$(dirname "$base")"
work="$(mktemp -d "$(dirname "$base")/wineprefix-scales.XXXXXX")"
prefix="$work/prefix"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}" WINEARCH=win64
runner=(env PV_WINEPREFIX="$prefix" bash "$root/cmake/wine-run.sh")
tests=
cleanup() {
  [[ -n "$tests" ]] && kill "$tests" 2>/dev/null
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A copy of the booted test prefix starts in seconds; without one, the runner boots a new prefix.
if [[ -f "$base/system.reg" ]]; then
  cp -a "$base" "$prefix"
fi
mkdir -p "$shots"

# Wine's tray on a screen without a window manager or a system tray of its own: explorer's
# stand-alone window (class Shell_TrayWnd, X window named "Wine System Tray") at the top-left, its
# client area a row of cells two pixels wider each way than explorer's small-icon size, every icon
# drawn in the middle of its cell. Prints the window's geometry as WIDTHxHEIGHT+X+Y.
tray_geometry() {
  local id
  id="$(xwininfo -root -tree | awk '/"Wine System Tray"/ { print $1; exit }')"
  [[ -n "$id" ]] || return 1
  xwininfo -id "$id" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { printf "%sx%s+%s+%s\n", w, h, x, y }'
}

# Takes a screenshot each time a test holds its icon in the tray, until the tests end, and looks
# for the picture the test left beside its flag anywhere in the tray window: explorer draws every
# icon at its own small-icon size, so a picture of another size, scaled by explorer, is not found.
# Every test of $held must have held its icon.
check_screens() {
  local dpi="$1" flag="$2" name shot region expected status=0 seen=" "
  while :; do
    while [[ ! -e "$flag" ]]; do
      kill -0 "$tests" 2>/dev/null || break 2
      sleep 0.1
    done
    sleep 1  # explorer paints the new icon; the test has written its name by now
    name="$(cat "$flag")"
    expected="$work/expected-$name.png"
    cp "$flag.png" "$expected"
    shot="$shots/tray-${dpi}dpi-$name.png"
    import -window root "$shot"
    rm -f "$flag" "$flag.png"
    seen+="$name "
    region="$(tray_geometry)" || { echo "no Wine tray window on the screen"; xwininfo -root -tree; status=1; continue; }
    convert "$shot" -crop "$region" +repage "$shots/tray-window-${dpi}dpi-$name.png"
    echo "screenshot $shot, tray window $region"
    python3 "$here/find_picture.py" "$shot" "$region" "$expected" || status=1
  done
  for name in "${held[@]}"; do
    [[ "$seen" == *" $name "* ]] || { echo "the $name icon was not held for a screenshot"; status=1; }
  done
  return "$status"
}

status=0
for dpi in "${scales[@]}"; do
  echo "== ${dpi} DPI"
  "${runner[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  # Every process of the prefix ends, so that the next ones (the tray's too) read the new DPI.
  WINEPREFIX="$prefix" wineserver -w
  flag="$work/tray-shown-$dpi"
  PV_SCALE_DPI="$dpi" PV_TRAY_SHOT_FLAG="$flag" "${runner[@]}" "$exe" \
    --gtest_filter='*TrayPictures*' --gtest_color=no &
  tests=$!
  screen_status=0
  check_screens "$dpi" "$flag" || screen_status=$?
  rm -f "$flag" "$flag.png"
  tests_status=0
  wait "$tests" || tests_status=$?
  tests=
  WINEPREFIX="$prefix" wineserver -w
  if ((tests_status != 0 || screen_status != 0)); then
    echo "== ${dpi} DPI failed (tests: $tests_status, tray on the screen: $screen_status)"
    status=1
  fi
done
exit "$status"
