#!/usr/bin/env bash
# Builds Pulsivo.exe and starts it under Wine. Uses the current X display; when there is none it
# starts a virtual one (Xvfb), says so, and saves a screenshot whose path it prints.
# Extra arguments go to Pulsivo.exe (for example /tray). PULSIVO_RUN_SECONDS=N ends it after N s.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/deps.sh

source tools/wine_build_env.sh Pulsivo
exe="$root/build/mingw/bin/Pulsivo.exe"

xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

virtual=0
if [[ -z "${DISPLAY:-}" ]] || ! xdpyinfo >/dev/null 2>&1; then
  virtual=1
  for n in $(seq 90 120); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then export DISPLAY=":$n"; break; fi
  done
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

[[ -f "$WINEPREFIX/system.reg" ]] || { wineboot -i >/dev/null 2>&1 || true; }

wine "$exe" "$@" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' -e 'apt-get install wine32' >&2) &
pulsivo=$!

if ((virtual)); then
  sleep 8
  shot="$root/build/pulsivo-screenshot.png"
  import -window root "$shot"
  echo "No display was available: Pulsivo runs on the virtual display $DISPLAY (Xvfb)."
  echo "Screenshot saved to: $shot"
fi

if [[ -n "${PULSIVO_RUN_SECONDS:-}" ]]; then
  sleep "$PULSIVO_RUN_SECONDS"
  wineserver -k 2>/dev/null || true
fi
if ((virtual)) && [[ -z "${PULSIVO_RUN_SECONDS:-}" ]]; then
  echo "Pulsivo keeps running there; press Ctrl+C to end it."
fi
wait "$pulsivo" || true
