#!/usr/bin/env bash
# Reproducible measurements of Pulsivo, with public tools only (CMake, Google Benchmark, Wine, Xvfb,
# xdotool, /proc). Prints a Markdown report and keeps it with the raw data in $PV_MEASURE_DIR
# (default build/measure). docs/PERFORMANCE.md quotes a run of it.
#
#  1. The tick and the sampling pass natively (bench_tick, bench_sample; optimised build, no
#     sanitizers), N repetitions, medians: time per tick and per interface, shell calls per tick.
#  2. Under Wine: the floor under every tick, reading the interface table (GetIfTable2 +
#     FreeMibTable, bench/iftable_floor.cpp), median of per-call times.
#  3. Under Wine: start-up to the first tray icon, Pulsivo.exe /tray against bench/ref_tray.cpp (one
#     hidden window, one icon): from starting the process until Wine's tray window is shown.
#  4. Under Wine: memory of the running Pulsivo.exe /tray and of ref_tray.exe, both running at once:
#     resident set (VmRSS), proportional (Pss) and private (Private_Clean + Private_Dirty) memory of
#     the process from /proc/<pid>/smaps_rollup, and Pulsivo's CPU time per minute while idle.
#
# Usage: bench/measure.sh
# Environment: PV_MEASURE_REPS (default 7), PV_MEASURE_SETTLE seconds before memory is read
# (default 10), PV_BENCH_BUILD (default build/bench), PV_MINGW_BUILD (default build/mingw).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
reps="${PV_MEASURE_REPS:-7}"
settle="${PV_MEASURE_SETTLE:-10}"
bench="$(realpath -m "${PV_BENCH_BUILD:-$root/build/bench}")"
mingw="$(realpath -m "${PV_MINGW_BUILD:-$root/build/mingw}")"
out="$(realpath -m "${PV_MEASURE_DIR:-$root/build/measure}")"

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
for tool in cmake xdotool wine wineserver python3 x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || { echo "measure: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
done

echo "== build: benchmarks ($bench), Windows programs ($mingw)" >&2
[[ -f "$bench/CMakeCache.txt" ]] || cmake --preset bench -B "$bench" >/dev/null
cmake --build "$bench" -j "$(nproc)" --target bench_tick bench_sample >/dev/null
[[ -f "$mingw/CMakeCache.txt" ]] || cmake --preset mingw -B "$mingw" >/dev/null
cmake --build "$mingw" -j "$(nproc)" --target Pulsivo ref_tray iftable_floor >/dev/null

rm -rf "$out"
mkdir -p "$out/app"
# The program as it ships: stripped, with its data beside it.
x86_64-w64-mingw32-strip --strip-all -o "$out/app/Pulsivo.exe" "$mingw/bin/Pulsivo.exe"
cp -R data/IconSets data/PvoLangs.ini "$out/app/"
ref="$mingw/bin/ref_tray.exe"
floor="$mingw/bin/iftable_floor.exe"

load() { cut -d' ' -f1-3 /proc/loadavg; }
{
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  echo "memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
  echo "kernel: $(uname -r); wine: $(wine --version 2>/dev/null)"
  echo "compilers: $(clang++ --version | head -1); $(x86_64-w64-mingw32-g++-posix --version | head -1)"
  echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average at start: $(load)"
} > "$out/machine.txt"

echo "== native benchmarks, $reps repetitions" >&2
for b in bench_tick bench_sample; do
  "$bench/bin/$b" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$out/$b.json" --benchmark_out_format=json >/dev/null
done

echo "== Wine: prefix" >&2
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || true
wineserver -w || true

echo "== Wine: interface table floor, $reps runs" >&2
for _ in $(seq "$reps"); do
  echo "$(wine "$floor" 21 200 2>/dev/null | tr -d '\r') load=$(cut -d' ' -f1 /proc/loadavg)" >> "$out/floor.txt"
done

tray_shown() { [[ -n "$(xdotool search --onlyvisible --name 'Wine System Tray' 2>/dev/null)" ]]; }
# A fresh Wine session with its system processes (explorer, services) already up and the tray
# hidden again: ref_tray shows its icon for a second and removes it.
fresh_session() {
  wineserver -k 2>/dev/null || true
  wine "$ref" 1 >/dev/null 2>&1 || true
  for _ in $(seq 100); do tray_shown || return 0; sleep 0.05; done
  echo "measure: Wine's tray stays shown" >&2
  return 1
}
# Seconds from starting the program until Wine's tray window shows (a first icon was added).
time_to_icon() {
  local t0 t1
  t0=$(date +%s%N)
  wine "$@" >/dev/null 2>&1 &
  for _ in $(seq 3000); do
    if tray_shown; then
      t1=$(date +%s%N)
      echo $(( (t1 - t0) / 1000000 ))
      return 0
    fi
    sleep 0.005
  done
  echo "timeout"
}

echo "== Wine: start-up to the first icon, $reps runs each" >&2
for i in $(seq "$reps"); do
  fresh_session; echo "ref_tray $(time_to_icon "$ref") $(load)" >> "$out/startup.txt"
  fresh_session; echo "Pulsivo $(time_to_icon "$out/app/Pulsivo.exe" /tray) $(load)" >> "$out/startup.txt"
done
wineserver -k 2>/dev/null || true

# kB figures of one Unix process: VmRSS, Pss, private; and its CPU time in clock ticks.
mem_of() {
  local pid=$1 rss pss priv
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
  priv=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup")
  echo "$rss $pss $priv"
}
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
find_pid() { pgrep -f "$1" | head -1; }

mem_runs=$(( reps < 3 ? reps : 3 ))
echo "== Wine: memory side by side, $mem_runs runs, read after ${settle} s" >&2
hz=$(getconf CLK_TCK)
for i in $(seq "$mem_runs"); do
  fresh_session
  wine "$ref" >/dev/null 2>&1 &
  wine "$out/app/Pulsivo.exe" /tray >/dev/null 2>&1 &
  sleep "$settle"
  rp=$(find_pid 'ref_tray\.exe') pp=$(find_pid 'Pulsivo\.exe /tray')
  [[ -n "$rp" && -n "$pp" ]] || { echo "measure: a program did not start" >&2; exit 1; }
  echo "ref_tray $(mem_of "$rp")" >> "$out/memory.txt"
  echo "Pulsivo $(mem_of "$pp")" >> "$out/memory.txt"
  c0=$(cpu_of "$pp"); sleep 30; c1=$(cpu_of "$pp")
  echo "Pulsivo $(( (c1 - c0) * 1000 * 2 / hz ))" >> "$out/cpu.txt"  # ms per minute, from 30 s
  wineserver -k 2>/dev/null || true
  sleep 1
done

python3 - "$out" <<'PY' | tee "$out/report.md"
import json, os, statistics as st, sys
out = sys.argv[1]
print("```")
print(open(os.path.join(out, "machine.txt")).read().rstrip())
print("```\n")

def aggregates(name):
    rows = {}
    for b in json.load(open(os.path.join(out, name + ".json")))["benchmarks"]:
        if b.get("run_type") == "aggregate":
            rows.setdefault(b["run_name"], {})[b["aggregate_name"]] = b
    return rows

print("Native (medians of the repetitions; CV = spread of the repetitions):\n")
print("| benchmark | interfaces | time per call (µs) | per interface (ns) | CV | shell calls per tick |")
print("|---|---:|---:|---:|---:|---:|")
for name, counter in (("bench_tick", "per_entry"), ("bench_sample", "per_intf")):
    for run, agg in aggregates(name).items():
        med, cv = agg["median"], agg.get("cv", {})
        fam, n = run.split("/")[0], run.split("/")[1]
        unit = {"ns": 1e-3, "us": 1, "ms": 1e3}[med["time_unit"]]
        calls = med.get("shell_calls_per_tick")
        calls = "" if calls is None else "%.2f" % calls
        cvs = "%.1f %%" % (100 * cv["cpu_time"]) if "cpu_time" in cv else ""
        print("| %s | %s | %.2f | %.1f | %s | %s |" % (fam, n, med["cpu_time"] * unit, med[counter] * 1e9, cvs, calls))

lines = [l.split() for l in open(os.path.join(out, "floor.txt")) if l.strip()]
vals = [dict(kv.split("=") for kv in l) for l in lines]
meds = [float(v["median_us"]) for v in vals]
print("\nWine, interface table read (GetIfTable2 + FreeMibTable), %s rows, %d runs of 21 x 200 calls:" % (vals[0]["rows"], len(vals)))
print("median %.1f µs per read (runs' medians from %.1f to %.1f µs); fastest batch %.1f µs, slowest %.1f µs\n"
      % (st.median(meds), min(meds), max(meds), min(float(v["min_us"]) for v in vals), max(float(v["max_us"]) for v in vals)))
print("runs (median µs @ 1-minute load): " + ", ".join("%s @ %s" % (v["median_us"], v.get("load", "?")) for v in vals) + "\n")

def table(fname):
    data = {}
    for l in open(os.path.join(out, fname)):
        p = l.split()
        if p: data.setdefault(p[0], []).append(p[1:])
    return data

st_rows = table("startup.txt")
print("Wine, start-up to the first tray icon (ms, from starting the process):\n")
print("| program | median | min | max | runs | timeouts |")
print("|---|---:|---:|---:|---:|---:|")
for prog in ("ref_tray", "Pulsivo"):
    rows = st_rows.get(prog, [])
    ok = [int(r[0]) for r in rows if r[0] != "timeout"]
    if ok:
        print("| %s | %d | %d | %d | %d | %d |" % (prog, st.median(ok), min(ok), max(ok), len(rows), len(rows) - len(ok)))
    else:
        print("| %s | - | - | - | %d | %d |" % (prog, len(rows), len(rows)))
loads = [float(r[1]) for rows in st_rows.values() for r in rows if len(r) > 1]
if loads: print("\n(1-minute load average during these runs: %.2f to %.2f)" % (min(loads), max(loads)))

mem = table("memory.txt")
print("\nWine, memory while both run side by side (kB, median of %d runs):\n" % len(mem.get("Pulsivo", [])))
print("| program | VmRSS | Pss | private |")
print("|---|---:|---:|---:|")
for prog in ("ref_tray", "Pulsivo"):
    rows = mem[prog]
    print("| %s | %d | %d | %d |" % ((prog,) + tuple(int(st.median(int(r[i]) for r in rows)) for i in range(3))))
cpu = [int(r[0]) for r in table("cpu.txt").get("Pulsivo", [])]
if cpu:
    print("\nPulsivo's CPU time while idle under Wine: median %d ms per minute (runs: %s)" % (st.median(cpu), ", ".join(map(str, cpu))))
PY
