#!/usr/bin/env bash
# Builds Pulsivo and runs it.
#   tools/run.sh [ARGS...]            the Linux program (preset linux, build/linux/bin/pulsivo) in
#                                     your desktop session; with no display or no session bus, in a
#                                     virtual one with a real panel (tools/linux/panel_session.sh),
#                                     saving a screenshot whose path it prints.
#   tools/run.sh --windows [ARGS...]  Pulsivo.exe (MinGW build) under Wine, on the current X display
#                                     or, when there is none, on a virtual one (Xvfb), saving a
#                                     screenshot whose path it prints.
# Extra arguments go to the program (for example --tray, or /tray for Pulsivo.exe).
# PULSIVO_RUN_SECONDS=N ends it after N s; otherwise it runs until it ends or Ctrl+C.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/deps.sh

readonly kItemWaitSteps=300   # tenths of a second the program's first panel item may take
readonly kWatcherName=org.kde.StatusNotifierWatcher

# Seconds to run, when PULSIVO_RUN_SECONDS asks for an end: a whole number, else a clear refusal.
run_seconds="${PULSIVO_RUN_SECONDS:-}"
if [[ -n "$run_seconds" && ! "$run_seconds" =~ ^[0-9]+$ ]]; then
  echo "run: PULSIVO_RUN_SECONDS must be a whole number of seconds, not '$run_seconds'" >&2
  exit 2
fi

run_windows() {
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
}

# A desktop session to run in: a display (a Wayland one, or an X display that answers) and a session
# bus (the address, or the per-user bus socket that GLib finds by itself).
have_session() {
  if [[ -z "${WAYLAND_DISPLAY:-}" ]]; then
    [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1 || return 1
  fi
  [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" || ( -n "${XDG_RUNTIME_DIR:-}" && -S "$XDG_RUNTIME_DIR/bus" ) ]]
}

watcher_items() {
  gdbus call --session --dest "$kWatcherName" --object-path /StatusNotifierWatcher \
    --method org.freedesktop.DBus.Properties.Get "$kWatcherName" RegisteredStatusNotifierItems 2>/dev/null
}

run_linux() {
  [[ -f build/linux/CMakeCache.txt ]] || cmake --preset linux >/dev/null
  # The program and the modules it loads from lib/pulsivo beside its folder, whatever builds them.
  local modules=()
  mapfile -t modules < <(ninja -C build/linux -t targets all | sed -n 's|^\(lib/pulsivo/[^:]*\):.*|\1|p')
  cmake --build --preset linux --target pulsivo ${modules[@]+"${modules[@]}"} >/dev/null
  local exe="$root/build/linux/bin/pulsivo" step
  # What this run started, ended by cleanup (program first, then the session, then the display).
  pulsivo="" session_dir="" xvfb_pid=""
  cleanup() {
    if [[ -n "$pulsivo" ]] && kill -0 "$pulsivo" 2>/dev/null; then
      kill -TERM "$pulsivo" 2>/dev/null || true
      wait "$pulsivo" 2>/dev/null || true
    fi
    [[ -z "$session_dir" ]] || tools/linux/panel_session.sh stop "$session_dir"
    if [[ -n "$xvfb_pid" ]]; then
      kill "$xvfb_pid" 2>/dev/null || true
      wait "$xvfb_pid" 2>/dev/null || true
    fi
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  local virtual=0
  if have_session; then
    echo "Pulsivo runs in your desktop session (${WAYLAND_DISPLAY:+Wayland $WAYLAND_DISPLAY}${WAYLAND_DISPLAY:+${DISPLAY:+, }}${DISPLAY:+X display $DISPLAY}), with your settings."
  else
    virtual=1
    # A session of our own: Xvfb, a private bus, a watcher and a real panel; settings of its own too,
    # so that a trial never changes yours (nor your log-on start).
    # The display: the first free number from :170 (the Windows run takes :90 to :120).
    unset DISPLAY WAYLAND_DISPLAY
    local n
    for n in $(seq 170 199); do
      if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then export DISPLAY=":$n"; break; fi
    done
    [[ -n "${DISPLAY:-}" ]] || { echo "run: no free X display number from :170 to :199" >&2; return 1; }
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    # Ours answers (not one that another program started on that number a moment before).
    kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1 ||
      { echo "run: Xvfb did not start on $DISPLAY" >&2; return 1; }
    session_dir="$root/build/run-linux/session"
    tools/linux/panel_session.sh stop "$session_dir"
    eval "$(tools/linux/panel_session.sh start "$session_dir")"
    export XDG_CONFIG_HOME="$root/build/run-linux/config"
    mkdir -p "$XDG_CONFIG_HOME"
  fi

  "$exe" "$@" &
  pulsivo=$!

  if ((virtual)); then
    local shot="$root/build/pulsivo-linux-screenshot.png"
    for ((step = 0; step < kItemWaitSteps; ++step)); do
      kill -0 "$pulsivo" 2>/dev/null || break
      [[ "$(watcher_items)" == *org.kde.StatusNotifierItem* ]] && break
      sleep 0.1
    done
    sleep 2  # the panel draws the pictures it was just told about
    import -window root "$shot"
    echo "No desktop session was available: Pulsivo runs in a virtual one (Xvfb display $DISPLAY,"
    echo "a private session bus, status-notifier-watcher and the gtk-sni-tray-standalone panel),"
    echo "with its settings in $XDG_CONFIG_HOME."
    echo "Screenshot saved to: $shot"
  fi

  local status=0
  if [[ -n "$run_seconds" ]]; then
    # Ends it as a session would (SIGTERM: it writes its settings and ends with status 0).
    for ((step = 0; step < run_seconds * 10; ++step)); do
      kill -0 "$pulsivo" 2>/dev/null || break
      sleep 0.1
    done
    kill -TERM "$pulsivo" 2>/dev/null || true
  elif ((virtual)); then
    echo "Pulsivo keeps running there; press Ctrl+C to end it."
  fi
  wait "$pulsivo" || status=$?
  pulsivo=""
  echo "Pulsivo ended with status $status."
  return "$status"
}

if [[ "${1:-}" == --windows ]]; then
  shift
  run_windows "$@"
else
  run_linux "$@"
fi
