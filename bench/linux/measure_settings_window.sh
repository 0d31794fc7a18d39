#!/usr/bin/env bash
# The settings window's cost on Linux, against a minimal GTK 3 window of our own shown the same way
# (bench/linux/minimal_gtk_window.cpp: GTK loaded and initialised at the first show, asked over
# D-Bus). Both run in a private session (a session bus and status-notifier-watcher from
# tools/linux/panel_session.sh) on an X display of their own (Xvfb, no window manager). Per round:
#
#   show_ms   ms from the D-Bus message that asks for the window (pulsivo: the panel menu's
#             "Settings", a dbusmenu Event "clicked"; the minimal window: its Show method) to the
#             window's MapNotify on the display (bench/linux/map_watch.cpp)
#   rss_before, rss_after, private_before, private_after
#             kB of Rss and of Private_Clean + Private_Dirty (/proc/PID/smaps_rollup) SETTLE s after
#             the start, and SETTLE s after the window was mapped
#
# Every round starts fresh processes (so every show is a first show). Prints a Markdown table of the
# medians, with pulsivo's show time divided by the minimal window's; the raw figures stay in the
# output folder.
#
# Usage: bench/linux/measure_settings_window.sh [--rounds N] [--settle S]
#   --rounds N  rounds (default 5)      --settle S  seconds before memory is read (default 3)
# Environment: PV_BENCH_BUILD (default build/bench, built with the bench preset when its programs are
# missing), PV_MEASURE_DIR (default build/measure-window), PV_DISPLAY_NUMBER (default 161).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

rounds=5 settle=3
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) echo "measure_settings_window: unknown argument $1" >&2; exit 2 ;;
  esac
done
for number in "$rounds" "$settle"; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "measure_settings_window: not a positive number: $number" >&2; exit 2; }
done
for tool in gdbus Xvfb python3 status-notifier-watcher; do
  command -v "$tool" >/dev/null || { echo "measure_settings_window: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
done

build="$(realpath -m "${PV_BENCH_BUILD:-$root/build/bench}")"
bin="$build/bin"
if [[ ! -x "$bin/pulsivo" || ! -f "$bin/pulsivo-settings-gtk.so" || ! -x "$bin/minimal_gtk_window" || ! -x "$bin/map_watch" ]]; then
  echo "== build: pulsivo, its window's module and the bench programs (bench preset)" >&2
  [[ -f "$build/CMakeCache.txt" ]] || (cd "$root" && cmake --preset bench >/dev/null)
  cmake --build "$build" --target pulsivo pulsivo-settings-gtk minimal_gtk_window map_watch >/dev/null
fi
out="$(realpath -m "${PV_MEASURE_DIR:-$root/build/measure-window}")"
if [[ -d "$out" && ! -f "$out/rounds.txt" && -n "$(ls -A "$out")" ]]; then
  echo "measure_settings_window: $out holds other files; give PV_MEASURE_DIR a folder of its own" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"

started=()
xvfb=""
cleanup() {
  local pid
  for pid in "${started[@]}" $xvfb; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  "$root/tools/linux/panel_session.sh" stop "$out/session" || true
}
trap cleanup EXIT

display=":${PV_DISPLAY_NUMBER:-161}"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_THEME=Adwaita
for _ in $(seq 100); do [[ -S /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.05; done
eval "$("$root/tools/linux/panel_session.sh" start --no-panel "$out/session")"
export DISPLAY=$display  # the session keeps the display given

now_ns() { date +%s%N; }
memory_kb() {  # "rss private"
  awk '/^Rss:/ { r = $2 } /^Private_(Clean|Dirty):/ { p += $2 } END { print r, p }' "/proc/$1/smaps_rollup"
}

launch() {  # log command...: sets launched_pid
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  launched_pid=$!
  started+=("$launched_pid")
}

stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts the watch for a title; sets watch_pid and watch_out once it listens.
watch_for() {
  watch_out="$out/watch-$RANDOM.txt"
  "$bin/map_watch" "$1" 20 >"$watch_out" &
  watch_pid=$!
  for _ in $(seq 200); do grep -q ready "$watch_out" 2>/dev/null && return 0; sleep 0.01; done
  echo "measure_settings_window: the map watch did not start" >&2
  return 1
}
mapped_at() {  # (in a subshell, which cannot wait for the watch: its output is read instead)
  local at=""
  for _ in $(seq 2000); do
    local running=0
    kill -0 "$watch_pid" 2>/dev/null && running=1
    at="$(sed -n 2p "$watch_out")"  # read after the check: a watch that ended has written all
    [[ -n $at ]] && { echo "$at"; return 0; }
    ((running)) || break
    sleep 0.01
  done
  echo "measure_settings_window: no window mapped" >&2
  return 1
}

# pulsivo's panel item (its bus name) and the id of its menu's "Settings".
item_of() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames | grep -o "'org.kde.StatusNotifierItem-$1-[0-9]*'" | head -1 | tr -d "'" || true
}
settings_id() {  # as a panel opens the menu: AboutToShow, then the layout
  gdbus call --session --dest "$1" --object-path /MenuBar --method com.canonical.dbusmenu.AboutToShow 0 >/dev/null
  gdbus call --session --dest "$1" --object-path /MenuBar --method com.canonical.dbusmenu.GetLayout 0 1 '[]' |
    python3 -c "import re,sys; m = re.search(r\"\((\d+), \{[^}]*'label': <'Settings'>\", sys.stdin.read()); print(m.group(1) if m else '')"
}

echo "round program show_ms rss_before_kb private_before_kb rss_after_kb private_after_kb" >"$out/rounds.txt"
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds" >&2
  home="$out/home-$round"
  mkdir -p "$home"

  # pulsivo, in the panel; then its menu's Settings.
  launch "$out/pulsivo-$round.log" env HOME="$home" XDG_CONFIG_HOME="$home/config" "$bin/pulsivo" --tray
  pid=$launched_pid
  item=""
  for _ in $(seq 200); do item="$(item_of "$pid")"; [[ -n $item ]] && break; sleep 0.05; done
  [[ -n $item ]] || { echo "measure_settings_window: pulsivo showed no item" >&2; exit 1; }
  sleep "$settle"
  before=$(memory_kb "$pid")
  id="$(settings_id "$item")"
  [[ -n $id ]] || { echo "measure_settings_window: no Settings in the panel menu" >&2; exit 1; }
  watch_for "Settings"
  asked=$(now_ns)
  gdbus call --session --dest "$item" --object-path /MenuBar --method com.canonical.dbusmenu.Event \
    "$id" clicked '<int32 0>' 0 >/dev/null
  shown=$(mapped_at)
  sleep "$settle"
  after=$(memory_kb "$pid")
  echo "$round pulsivo $(awk -v a="$asked" -v s="$shown" 'BEGIN { printf "%.1f", (s - a) / 1e6 }') $before $after" >>"$out/rounds.txt"
  stop "$pid"

  # The minimal window, asked the same way.
  launch "$out/minimal-$round.log" "$bin/minimal_gtk_window"
  pid=$launched_pid
  for _ in $(seq 200); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.pulsivo.BenchWindow 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  sleep "$settle"
  before=$(memory_kb "$pid")
  watch_for "Bench window"
  asked=$(now_ns)
  gdbus call --session --dest org.pulsivo.BenchWindow --object-path /org/pulsivo/BenchWindow \
    --method org.pulsivo.BenchWindow.Show >/dev/null &
  shown=$(mapped_at)
  wait $! || true
  sleep "$settle"
  after=$(memory_kb "$pid")
  echo "$round minimal $(awk -v a="$asked" -v s="$shown" 'BEGIN { printf "%.1f", (s - a) / 1e6 }') $before $after" >>"$out/rounds.txt"
  stop "$pid"
done

python3 - "$out/rounds.txt" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]).read().splitlines()[1:]]
def median(program, column):
    return statistics.median(float(r[column]) for r in rows if r[1] == program)
print(f"Medians of {len(rows) // 2} rounds (raw figures: {sys.argv[1]})\n")
print("| program | show ms | Rss before kB | private before kB | Rss after kB | private after kB |")
print("|---|---:|---:|---:|---:|---:|")
for program in ("pulsivo", "minimal"):
    figures = " | ".join(f"{median(program, c):.0f}" for c in (3, 4, 5, 6))
    print(f"| {program} | {median(program, 2):.1f} | {figures} |")
ratio = median("pulsivo", 2) / median("minimal", 2)
print(f"\npulsivo / minimal show time: {ratio:.2f} (goal: at most 1.2)")
PY
