#!/usr/bin/env bash
# Takes screenshots of the program's views (the settings window, its icon-set list, the context menu
# with its interfaces submenu, icons in the tray) under Wine on a virtual display (Xvfb), into the
# folder given (build/screenshots/views when none is). The views come from the screenshot_views
# tool, which announces each one on its output while it holds it.
# HOLD_MS sets how long each view stays (3000 ms when not set).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
out="${1:-$root/build/screenshots/views}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

source tools/wine_build_env.sh screenshot_views
tool="$root/build/mingw/bin/screenshot_views.exe"
hold="${HOLD_MS:-3000}"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  [[ -f "$WINEPREFIX/system.reg" ]] || { wineboot -i >/dev/null 2>&1 || true; }
  wine "$1" "$2" 2>/dev/null | while read -r word view; do
    [[ "$word" == holding ]] || continue
    view=${view//[[:cntrl:]]/}  # the tool writes Windows line ends
    sleep 0.5  # the view draws itself
    import -window root "$3/$view.png"
    echo "$3/$view.png"
  done
  wineserver -w
' screenshots "$tool" "$hold" "$out"
