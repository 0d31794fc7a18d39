#!/usr/bin/env bash
# Memory of Pulsivo under interface churn, under Wine: Pulsivo.exe /tray and the control program
# bench/churn_ref.cpp (reads the interface table every 1.6 s, one tray icon whose tip follows it) run
# side by side in a warm Wine session while every few seconds one veth pair appears and the one
# before it vanishes, and frames flow on a watched interface. Every 30 s both programs' Unix
# processes are sampled: private memory (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup),
# VmRSS, and anonymous memory (Anonymous of smaps_rollup: unlike private memory, it does not fall
# when another Wine process on the machine maps the same library pages). With each sample, the number
# of rows the interface table has for a program of the session and how long one read of it takes
# there (bench/iftable_floor.cpp: the median of 3 reads). Writes samples.csv and summary.md (growth per cycle and in all after the warm-up, slope
# over the last half) to the output folder, with Wine's tray watched (tray.log, screenshots when
# it shows no icon).
#
# The network: a namespace of the script's own holds the far end of the watched pair. The watched
# pair <net>0 (here) / <net>1 (there) lives for the whole run; a sender in the namespace puts an
# Ethernet frame of a local experimental type on <net>1 every 0.2 s, which arrives on <net>0. The
# churn takes one of two patterns:
#   new    every cycle one veth pair appears, its near end here and its far end in the namespace
#          (<net>c<N> / <net>p<N>, both up), and the pair before it vanishes: one interface appears
#          and one vanishes per cycle, each under a name never seen before;
#   pairs  both ends of each pair here, and four names that come back in turn: <net>A0/<net>A1
#          appear, then <net>B0/<net>B1 appear and A goes, then A again and B goes, and so on: two
#          interfaces appear and two vanish per cycle, under names seen before.
# The settings: `own` puts PvoIntfs.ini beside the program (portable use) that gives the watched
# interface and the all-interfaces entry their own icons; `default` keeps every choice at its
# default (an empty PvoOpts.ini for portable use, no PvoIntfs.ini): only the all-interfaces icon.
# Needs root and iproute2. Everything the script made (links, namespace, processes, the marker
# file) goes when it ends, also when interrupted.
#
# Usage: bench/churn.sh [--pattern new|pairs] [--settings own|default] [--net NAME] [minutes]
#   --pattern   the churn (default new)
#   --settings  the settings files the program starts with (default own)
#   --net       the prefix of every interface and namespace name made here (default pvsoak; at most
#               8 characters, so that the names fit the kernel's 15)
#   minutes     the run after a warm-up minute that is not counted (default 10)
# Environment: PV_CHURN_PERIOD seconds between churn cycles (default 3), PV_CHURN_PROBE the control's
# probe (none, window, notify, icon, file, table: see bench/churn_ref.cpp; default none),
# PV_CHURN_EXE a Pulsivo.exe to run instead of the build's, PV_MINGW_BUILD (default
# build/churn-mingw), PV_CHURN_DIR output folder (default build/churn), PV_WINEPREFIX (default
# $PV_CHURN_DIR/wineprefix; a prefix of its own: the script starts and ends its wine server),
# PV_WINEDEBUG (default -all).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
pattern=new
settings=own
net=pvsoak
minutes=10
while (( $# > 0 )); do
  case "$1" in
    --pattern) pattern="${2:-}"; shift 2 || shift ;;
    --settings) settings="${2:-}"; shift 2 || shift ;;
    --net) net="${2:-}"; shift 2 || shift ;;
    -*) echo "churn: unknown option $1" >&2; exit 2 ;;
    *) minutes="$1"; shift ;;
  esac
done
warmup=60
period="${PV_CHURN_PERIOD:-3}"
probe="${PV_CHURN_PROBE:-none}"
sample_every=30
mingw="$(realpath -m "${PV_MINGW_BUILD:-$root/build/churn-mingw}")"
out="$(realpath -m "${PV_CHURN_DIR:-$root/build/churn}")"
prefix="$(realpath -m "${PV_WINEPREFIX:-$out/wineprefix}")"
source "$root/bench/wine_session.sh"

usage="usage: bench/churn.sh [--pattern new|pairs] [--settings own|default] [--net NAME] [minutes >= 1]"
[[ "$minutes" =~ ^[0-9]+$ && "$minutes" -ge 1 ]] || { echo "$usage" >&2; exit 2; }
[[ "$pattern" == new || "$pattern" == pairs ]] || { echo "$usage" >&2; exit 2; }
[[ "$settings" == own || "$settings" == default ]] || { echo "$usage" >&2; exit 2; }
[[ "$net" =~ ^[a-z][a-z0-9]{0,7}$ ]] || { echo "churn: --net takes 1 to 8 lower-case letters and digits" >&2; exit 2; }
[[ "$period" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "churn: PV_CHURN_PERIOD must be a number of seconds" >&2; exit 2; }
if [[ $(id -u) -ne 0 ]] || ! command -v ip >/dev/null; then
  echo "churn: adding and removing interfaces needs root and iproute2" >&2
  exit 1
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --pattern "$pattern" --settings "$settings" --net "$net" "$minutes"
fi
for tool in cmake wine wineserver python3 import x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || { echo "churn: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
done

netns="$net-ns"
watched="${net}0"
watched_peer="${net}1"
marker=/tmp/pv-churn.running
busy=/tmp/pv-measure.running
pids=()      # the programs and helpers started here
own_marker=0

cleanup() {
  local pid link
  for pid in "${pids[@]}"; do end_program "$pid"; done
  pids=()
  session_cleanup
  for link in $(ip -o link show 2>/dev/null | awk -F': ' '{print $2}' | cut -d@ -f1 | grep -E "^$net([01]|[cp][0-9]+|[AB][01])\$" || true); do
    ip link del "$link" 2>/dev/null || true
  done
  ip netns del "$netns" 2>/dev/null || true
  [[ $own_marker -eq 1 ]] && rm -f "$marker"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== build: Windows programs ($mingw)" >&2
if [[ -z "${PV_CHURN_EXE:-}" ]]; then
  [[ -f "$mingw/CMakeCache.txt" ]] || cmake --preset mingw -B "$mingw" >/dev/null
  cmake --build "$mingw" -j 2 --target Pulsivo ref_tray churn_ref iftable_floor >/dev/null
else
  cmake --build "$mingw" -j 2 --target ref_tray churn_ref iftable_floor >/dev/null
fi

# A timing run that marks itself with this file must not see the churn's load, nor this run its load.
while [[ -e "$busy" ]]; do
  echo "churn: waiting while $busy exists" >&2
  sleep 10
done
# One churn run at a time: they would share the links, the namespace and the marker.
if [[ -e "$marker" ]] && kill -0 "$(cat "$marker" 2>/dev/null || echo 0)" 2>/dev/null; then
  echo "churn: another churn run is going on (process $(cat "$marker"))" >&2
  exit 1
fi
echo $$ > "$marker"
own_marker=1

rm -rf "$out/app" "$out/shots"
mkdir -p "$out/app" "$out/shots"
rm -f "$out"/samples.csv "$out"/summary.md "$out"/tray.log "$out"/cycles.log "$out"/settle.txt
# The program as it ships: stripped, with its data beside it.
x86_64-w64-mingw32-strip --strip-all -o "$out/app/Pulsivo.exe" "${PV_CHURN_EXE:-$mingw/bin/Pulsivo.exe}"
cp -R data/IconSets data/PvoLangs.ini "$out/app/"
cp "$mingw/bin/churn_ref.exe" "$out/app/"
ref="$mingw/bin/ref_tray.exe"
floor="$mingw/bin/iftable_floor.exe"

{
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  echo "memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
  echo "kernel: $(uname -r); wine: $(wine --version 2>/dev/null)"
  echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$mingw/CMakeCache.txt")
  if [[ -n "${PV_CHURN_EXE:-}" ]]; then
    echo "Pulsivo.exe: $PV_CHURN_EXE (given)"
  elif [[ "$source_dir" -ef "$root" ]]; then
    changes=$(git status --porcelain -- src data cmake CMakeLists.txt 2>/dev/null | tr '\n' ' ' || true)
    echo "Pulsivo.exe: built in $mingw from this tree; uncommitted changes built: ${changes:-none}"
  else
    echo "Pulsivo.exe: built in $mingw from $source_dir"
  fi
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average at start: $(load)"
  echo "run: $minutes min after a ${warmup} s warm-up, a cycle every $period s, samples every $sample_every s, control probe: $probe"
  echo "churn: pattern $pattern, settings $settings, interfaces $net*"
} > "$out/machine.txt"

echo "== network: namespace $netns, watched pair $watched/$watched_peer" >&2
ip link del "$watched" 2>/dev/null || true
ip netns del "$netns" 2>/dev/null || true
ip netns add "$netns"
ip link add "$watched" type veth peer name "$watched_peer" netns "$netns"
ip link set "$watched" up
ip -n "$netns" link set "$watched_peer" up
ip -n "$netns" link set lo up

# The sender: raw Ethernet frames to the watched interface's address, nothing routed anywhere.
mac=$(cat "/sys/class/net/$watched/address")
ip netns exec "$netns" python3 - "$watched_peer" "$mac" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind((sys.argv[1], 0))
dst = bytes.fromhex(sys.argv[2].replace(":", ""))
frame = dst + s.getsockname()[4][:6] + b"\x88\xb5" + b"pulsivo churn".ljust(46, b"\0")
while True:
    s.send(frame)
    time.sleep(0.2)
PY
pids+=($!)

echo "== Wine: prefix ($prefix), warm session" >&2
wine_setup
warm_session "$ref"
wine "$out/app/churn_ref.exe" key "$watched" "$(winepath -w "$out/watched.key" 2>/dev/null)" >/dev/null 2>&1 \
  || { echo "churn: Wine does not list $watched" >&2; exit 1; }
key=$(tr -d '\r\n' < "$out/watched.key")
# Portable use: both settings files beside the program (PvoOpts.ini empty: the default options).
printf '\xff\xfe' > "$out/app/PvoOpts.ini"
if [[ "$settings" == own ]]; then
  printf '[{PULSIVO-ALL}]\r\nOwnIcon=1\r\n[%s]\r\nOwnIcon=1\r\n' "$key" | iconv -f UTF-8 -t UTF-16LE \
    | { printf '\xff\xfe'; cat; } > "$out/app/PvoIntfs.ini"
fi

python3 "$root/bench/wine_clock.py" watch "$out/tray.log" "$out/shots" &
pids+=($!)
wine "$out/app/Pulsivo.exe" /tray >/dev/null 2>&1 &
pulsivo=$!
pids+=($pulsivo)
wine "$out/app/churn_ref.exe" "$probe" >/dev/null 2>&1 &
control=$!
pids+=($control)
sleep 5
is_program "$pulsivo" 'Pulsivo\.exe' && is_program "$control" 'churn_ref\.exe' \
  || { echo "churn: a program did not start" >&2; exit 1; }

echo "elapsed_s,phase,cycles,table_rows,table_known,table_read_us,pulsivo_private_kb,pulsivo_rss_kb,pulsivo_anon_kb,control_private_kb,control_rss_kb,control_anon_kb,load1" \
  > "$out/samples.csv"
anon_of() { awk '/^Anonymous:/ {print $2}' "/proc/$1/smaps_rollup"; }
# One row: seconds since the churn began, warm-up or run, then both programs' figures.
sample() {
  local prss ppriv crss cpriv floor_line rows known read_us
  read -r prss _ ppriv < <(mem_of "$pulsivo")
  read -r crss _ cpriv < <(mem_of "$control")
  floor_line=$(wine "$floor" 3 1 2>/dev/null || true)
  rows=$(sed -n 's/^rows=\([0-9]*\).*/\1/p' <<< "$floor_line")
  known=$(sed -n 's/.*known=\([0-9]*\).*/\1/p' <<< "$floor_line")
  read_us=$(sed -n 's/.*median_us=\([0-9]*\).*/\1/p' <<< "$floor_line")
  echo "$1,$2,$cycle,${rows:-},${known:-},${read_us:-},$ppriv,$prss,$(anon_of "$pulsivo"),$cpriv,$crss,$(anon_of "$control"),$(cut -d' ' -f1 /proc/loadavg)" \
    >> "$out/samples.csv"
  import -window root "$out/shots/sample-$1.png" 2>/dev/null || true
}

echo "== churn: ${warmup} s warm-up, then $minutes min; a cycle every $period s" >&2
total=$(( warmup + minutes * 60 ))
cycle=0
previous=
start=$(date +%s.%N)
next_sample=0
while :; do
  now=$(date +%s.%N)
  elapsed=$(awk -v a="$now" -v b="$start" 'BEGIN {printf "%d", a - b}')
  if (( elapsed >= next_sample )); then
    is_program "$pulsivo" 'Pulsivo\.exe' || { echo "churn: Pulsivo.exe ended" >&2; exit 1; }
    if (( next_sample < warmup )); then sample "$elapsed" warmup; else sample "$elapsed" run; fi
    (( next_sample < total )) || break
    next_sample=$(( next_sample + sample_every ))
  fi
  cycle=$(( cycle + 1 ))
  if [[ "$pattern" == new ]]; then
    link="${net}c$cycle"
    ip link add "$link" type veth peer name "${net}p$cycle" netns "$netns"
    ip link set "$link" up
    ip -n "$netns" link set "${net}p$cycle" up
  else
    # A and B in turn; deleting one end of a veth pair deletes the other.
    if (( cycle % 2 )); then link="${net}A"; else link="${net}B"; fi
    ip link add "${link}0" type veth peer name "${link}1"
    ip link set "${link}0" up
    ip link set "${link}1" up
    link="${link}0"
  fi
  if [[ -n "$previous" ]]; then ip link del "$previous"; fi
  previous=$link
  echo "$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN {printf "%.1f", a - b}') $cycle $link" >> "$out/cycles.log"
  # The next cycle a period after this one began.
  sleep "$(awk -v a="$(date +%s.%N)" -v b="$now" -v p="$period" 'BEGIN {d = p - (a - b); printf "%.3f", (d > 0 ? d : 0)}')"
done
echo "load average at the end: $(load)" >> "$out/machine.txt"
cp "$out/app/PvoIntfs.ini" "$out/PvoIntfs-at-end.ini" 2>/dev/null || true
cleanup

python3 - "$out" "$warmup" <<'PY' | tee "$out/summary.md"
import csv, os, sys
out, warmup = sys.argv[1], int(sys.argv[2])
rows = list(csv.DictReader(open(os.path.join(out, "samples.csv"))))
run = [r for r in rows if int(r["elapsed_s"]) >= warmup]
print("```")
print(open(os.path.join(out, "machine.txt")).read().rstrip())
print("```\n")
if len(run) < 3:
    print("too few samples after the warm-up (%d)" % len(run))
    sys.exit(0)
first, last = run[0], run[-1]
cycles = int(last["cycles"]) - int(first["cycles"])

def slope(points):
    """Least-squares slope of (x, y) points."""
    n = len(points)
    mx, my = sum(p[0] for p in points) / n, sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    return sum((p[0] - mx) * (p[1] - my) for p in points) / sxx if sxx else 0.0

half = run[len(run) // 2:]
print("After the warm-up: %d samples, %d cycles in %.1f min; the interface table had %s rows at the start, %s at the end,"
      " %s and %s of them with a known media state (one read: %s and %s µs)\n"
      % (len(run), cycles, (int(last["elapsed_s"]) - int(first["elapsed_s"])) / 60,
         first["table_rows"] or "?", last["table_rows"] or "?", first.get("table_known") or "?",
         last.get("table_known") or "?", first["table_read_us"] or "?", last["table_read_us"] or "?"))
print("| program | figure | start (kB) | end (kB) | growth (kB) | per cycle (kB) | last half: kB per cycle | last half: kB per minute |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
for prog, label in (("pulsivo", "Pulsivo"), ("control", "churn_ref")):
    for fig, name in (("private", "private"), ("rss", "VmRSS"), ("anon", "anonymous")):
        col = "%s_%s_kb" % (prog, fig)
        a, b = int(first[col]), int(last[col])
        per_cycle = slope([(int(r["cycles"]), int(r[col])) for r in half])
        per_min = slope([(int(r["elapsed_s"]) / 60, int(r[col])) for r in half])
        print("| %s | %s | %d | %d | %+d | %.2f | %.2f | %.1f |"
              % (label, name, a, b, b - a, (b - a) / cycles if cycles else 0, per_cycle, per_min))
loads = [float(r["load1"]) for r in rows]
print("\n1-minute load average during the run: %.2f to %.2f" % (min(loads), max(loads)))
log = os.path.join(out, "tray.log")
tray = [l.split() for l in open(log) if l.strip() and not l.startswith("#")] if os.path.exists(log) else []
# Counted from the moment the tray first showed the most icons it showed (both programs' icons in).
most = max((int(l[4]) for l in tray), default=0)
while tray and int(tray[0][4]) != most:
    tray.pop(0)
empty = [l for l in tray if l[1] != "shown" or l[4] == "0"]
fewer = [l for l in tray if l[1] == "shown" and 0 < int(l[4]) < most]
print("Wine's tray: %d changes logged; %d times it showed no icon, %d times fewer than the %d icons it showed at most"
      " (tray.log, shots/)" % (len(tray), len(empty), len(fewer), most))
PY
