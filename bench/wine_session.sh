# Shell functions of a warm Wine session, shared by bench/measure.sh and bench/churn.sh (sourced;
# bash). The caller sets `out` (its output folder, created) and `prefix` (a Wine prefix of its own:
# the session starts and ends that prefix's wine server), runs `wine_setup`, and calls
# `session_cleanup` when it ends (from its EXIT trap).

session_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
anchor=()   # the processes that keep the warm session alive (warm_session)
baseline=0  # the idle session's CPU use, ms per 2 s (warm_session)

# The prefix's environment, and the prefix made (or brought up to date) once.
wine_setup() {
  export WINEPREFIX="$prefix" PV_WINEPREFIX="$prefix" WINEDEBUG="${PV_WINEDEBUG:--all}" WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
}

# Ends the anchors and this prefix's wine server (never another prefix's).
session_cleanup() {
  local pid
  for pid in "${anchor[@]}"; do kill "$pid" 2>/dev/null || true; done
  anchor=()
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# The clock and the session watcher: bench/wine_clock.py (start, baseline, settle, watch).
clock() { python3 "$session_here/wine_clock.py" "$@"; }

# Waits for the session to be idle; a session that does not settle within a minute is noted.
settle() {
  local r
  r=$(clock settle "$baseline") || echo "wine session: it did not settle ($r)" >&2
  echo "$r" >> "$out/settle.txt"
}

# Ends a program of the session by its Unix process and waits until it is gone.
end_program() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
}

# A warm session: a persistent wine server; the system processes brought up by one start of the
# tray program $1 (started as `$1 1`: it shows its icon for a second, so explorer has made its tray
# window, and ends); and an idle cmd.exe reading a pipe that stays silent, so the session always has
# a user process and explorer does not leave when a measured program ends.
warm_session() {
  local ref=$1
  wineserver -w || true
  wineserver -p
  rm -f "$out/anchor.fifo"
  mkfifo "$out/anchor.fifo"
  sleep 100000 > "$out/anchor.fifo" &
  anchor+=($!)
  wine cmd < "$out/anchor.fifo" >/dev/null 2>&1 &
  anchor+=($!)
  wine "$ref" 1 >/dev/null 2>&1 || true
  sleep 10
  baseline=$(clock baseline)
  echo "baseline $baseline ms per 2 s" > "$out/settle.txt"
  settle
}

# kB figures of one Unix process: VmRSS, Pss, private (Private_Clean + Private_Dirty).
mem_of() {
  local pid=$1 rss pss priv
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
  priv=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup")
  echo "$rss $pss $priv"
}

# CPU time of a process in clock ticks.
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The Unix process of a program started with `wine EXE &` is the shell's child itself (wine execs).
is_program() { tr '\0' ' ' < "/proc/$1/cmdline" 2>/dev/null | grep -q "$2"; }
