#!/usr/bin/env bash
# A panel-icon program beside our reference item (bench/linux/reference_item.cpp: one item whose
# picture changes every second), both running at once in one private session (a session bus and
# status-notifier-watcher from tools/linux/panel_session.sh; no X server, no panel). Per round:
#
#   start     ms from starting the process to its first RegisterStatusNotifierItem call on the bus
#             (seen by dbus-monitor; the caller must be a connection of that process)
#   rss, private
#             kB after SETTLE s: Rss and Private_Clean + Private_Dirty of /proc/PID/smaps_rollup
#   cpu       ms of CPU per minute (the scheduler's run time of every thread, /proc/PID/task/*/schedstat,
#             in ns), over IDLE s that follow
#   messages  D-Bus messages per minute sent, over the same IDLE s, by every connection of the
#             process (a program may open several: the bus's unique names whose
#             GetConnectionUnixProcessID is the process)
#
# The two programs start one after the other (the order alternates between rounds); each is measured
# as the process that was started (a program that forks is not followed). Prints a Markdown table of
# the medians over the rounds, with the program's figure divided by the reference's; the raw figures
# and the bus logs stay in the output folder.
#
# Usage: bench/linux/measure_panel.sh [--rounds N] [--settle S] [--idle S] [--] CMD [ARGS...]
#   --rounds N  rounds (default 3)      --settle S  seconds before memory is read (default 10)
#   --idle S    idle window in seconds (default 60)
# Environment: PV_REFERENCE (default build/bench/bin/reference_item, built with the bench preset when
# missing), PV_MEASURE_DIR (default build/measure-panel).
# Example: bench/linux/measure_panel.sh build/bench/bin/reference_item --fixed
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

rounds=3 settle=10 idle=60
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "measure_panel: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
(($# > 0)) || { sed -n '/^# Usage:/,/^# Example:/p' "$0" >&2; exit 2; }
for number in "$rounds" "$settle" "$idle"; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "measure_panel: not a positive number: $number" >&2; exit 2; }
done
for tool in dbus-monitor gdbus status-notifier-watcher; do
  command -v "$tool" >/dev/null || { echo "measure_panel: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
done

reference="${PV_REFERENCE:-$root/build/bench/bin/reference_item}"
if [[ -z "${PV_REFERENCE:-}" && ! -x "$reference" ]]; then
  echo "== build: the reference item (bench preset)" >&2
  [[ -f "$root/build/bench/CMakeCache.txt" ]] || (cd "$root" && cmake --preset bench >/dev/null)
  cmake --build "$root/build/bench" --target reference_item >/dev/null
fi
out="$(realpath -m "${PV_MEASURE_DIR:-$root/build/measure-panel}")"
# The folder is emptied: only when it is ours from an earlier run, or empty.
if [[ -d "$out" && ! -f "$out/rounds.txt" && -n "$(ls -A "$out")" ]]; then
  echo "measure_panel: $out holds other files; give PV_MEASURE_DIR a folder of its own" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"

started=()   # processes to end on the way out
monitor=""
cleanup() {
  local pid
  for pid in "${started[@]}" $monitor; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  "$root/tools/linux/panel_session.sh" stop "$out/session"
}
trap cleanup EXIT
eval "$("$root/tools/linux/panel_session.sh" start --no-panel "$out/session")"

now_ns() { date +%s%N; }

# The process id behind a unique name (empty once the connection is gone).
owner_pid() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}

# Every unique name on the bus whose connection belongs to the process.
connections_of() {
  local name
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    [[ "$(owner_pid "$name")" == "$1" ]] && echo "$name"
  done
  return 0
}

# "time sender" of each registration call in the monitor's log.
registrations() {
  awk '/^method call / && /member=RegisterStatusNotifierItem/ {
         for (i = 1; i <= NF; ++i) { if ($i ~ /^time=/) t = substr($i, 6); if ($i ~ /^sender=/) s = substr($i, 8) }
         print t, s }' "$1"
}

# Starts a program; sets launched_pid and launched_ns.
launch() {
  local log=$1
  shift
  launched_ns=$(now_ns)
  "$@" >"$log" 2>&1 &
  launched_pid=$!
  started+=("$launched_pid")
}

# Milliseconds from the start to the process's first registration, once seen (waits up to 10 s).
# Only the log is read while the program starts; a caller is looked up once, when it has called.
startup_ms() {
  local pid=$1 since_ns=$2 log=$3 time sender
  local -A checked=()
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { echo "measure_panel: process $pid ended early" >&2; return 1; }
    while read -r time sender; do
      [[ -z "${checked[$sender]:-}" ]] || continue
      checked[$sender]=1
      if [[ "$(owner_pid "$sender")" == "$pid" ]]; then
        awk -v t="$time" -v s="$since_ns" 'BEGIN { printf "%.1f\n", (t * 1e9 - s) / 1e6 }'
        return 0
      fi
    done < <(registrations "$log")
    sleep 0.05
  done
  echo "measure_panel: process $pid registered no item within 10 s" >&2
  return 1
}

memory_kb() {  # "rss private"
  awk '/^Rss:/ { r = $2 } /^Private_(Clean|Dirty):/ { p += $2 } END { print r, p }' "/proc/$1/smaps_rollup"
}
cpu_ns() {  # the scheduler's run time of every thread, in ns (utime + stime count in 10 ms steps)
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'
}

# Messages in the monitor's log sent by the given unique names, between two times (seconds).
messages_sent() {
  local log=$1 from=$2 to=$3
  shift 3
  awk -v from="$from" -v to="$to" -v names=" $* " '
    /^(method call|method return|signal|error) / {
      t = ""; s = ""
      for (i = 1; i <= NF; ++i) { if ($i ~ /^time=/) t = substr($i, 6); if ($i ~ /^sender=/) s = substr($i, 8) }
      if (t >= from && t <= to && index(names, " " s " ") > 0) ++n
    }
    END { print n + 0 }' "$log"
}

echo "round program start_ms rss_kb private_kb cpu_ms_per_min messages_per_min" >"$out/rounds.txt"
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds" >&2
  log="$out/bus-$round.log"
  dbus-monitor --session >"$log" 2>"$out/monitor-$round.err" &
  monitor=$!
  for _ in $(seq 50); do [[ -s "$log" ]] && break; sleep 0.1; done

  # Alternate who starts first, so neither always starts beside an idle other.
  if ((round % 2)); then order=(reference program); else order=(program reference); fi
  declare -A pid=() at=() start=() rss=() private=()
  for who in "${order[@]}"; do
    if [[ $who == reference ]]; then launch "$out/$who-$round.log" "$reference"; else launch "$out/$who-$round.log" "$@"; fi
    pid[$who]=$launched_pid
    at[$who]=$launched_ns
    start[$who]="$(startup_ms "$launched_pid" "$launched_ns" "$log")"
  done
  for who in "${order[@]}"; do
    wait_ns=$((at[$who] + settle * 1000000000 - $(now_ns)))
    ((wait_ns <= 0)) || sleep "$(awk -v n="$wait_ns" 'BEGIN { printf "%.3f", n / 1e9 }')"
    read -r "rss[$who]" "private[$who]" < <(memory_kb "${pid[$who]}")
  done

  declare -A ticks=() names=()  # ticks: run time in ns at the window's start
  for who in reference program; do
    ticks[$who]=$(cpu_ns "${pid[$who]}")
    names[$who]="$(connections_of "${pid[$who]}" | tr '\n' ' ')"
  done
  from="$(awk -v n="$(now_ns)" 'BEGIN { printf "%.6f", n / 1e9 }')"
  sleep "$idle"
  to="$(awk -v n="$(now_ns)" 'BEGIN { printf "%.6f", n / 1e9 }')"
  for who in reference program; do
    used=$(($(cpu_ns "${pid[$who]}") - ticks[$who]))
    # A connection opened during the window counts too.
    names[$who]+=" $(connections_of "${pid[$who]}" | tr '\n' ' ')"
    # shellcheck disable=SC2086  # one argument per unique name
    count=$(messages_sent "$log" "$from" "$to" ${names[$who]})
    cpu=$(awk -v u="$used" -v s="$idle" 'BEGIN { printf "%.1f", u / 1e6 * 60 / s }')
    per_minute=$(awk -v c="$count" -v s="$idle" 'BEGIN { printf "%.0f", c * 60 / s }')
    echo "$round $who ${start[$who]} ${rss[$who]} ${private[$who]} $cpu $per_minute" >>"$out/rounds.txt"
  done

  for who in reference program; do
    kill "${pid[$who]}" 2>/dev/null || true
    wait "${pid[$who]}" 2>/dev/null || true
  done
  started=()
  kill "$monitor" 2>/dev/null || true
  wait "$monitor" 2>/dev/null || true
  monitor=""
  unset pid at start rss private ticks names
done

median() {  # of column $1 for program $2
  awk -v c="$1" -v w="$2" 'NR > 1 && $2 == w { print $c }' "$out/rounds.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
{
  echo "Program: $*"
  echo "Reference: $reference"
  echo "Medians of $rounds rounds; memory after ${settle} s, idle figures over ${idle} s."
  echo
  echo "| | reference | program | program / reference |"
  echo "|---|---:|---:|---:|"
  column=3
  for label in "start to first item (ms)" "resident memory (kB)" "private memory (kB)" \
      "CPU per idle minute (ms)" "D-Bus messages per idle minute"; do
    r=$(median "$column" reference)
    p=$(median "$column" program)
    ratio=$(awk -v r="$r" -v p="$p" 'BEGIN { if (r > 0) printf "%.2f", p / r; else print "-" }')
    echo "| $label | $r | $p | $ratio |"
    column=$((column + 1))
  done
} | tee "$out/report.md"
