#!/usr/bin/env bash
# Reproducible measurements of Pulsivo, with public tools only (CMake, Google Benchmark, Wine, Xvfb,
# Python with the X client library libX11, /proc). Prints a Markdown report and keeps it with the raw
# data in $PV_MEASURE_DIR (default build/measure). docs/PERFORMANCE.md quotes a run of it.
#
#  1. The tick and the sampling pass natively (bench_tick, bench_sample; optimised build, no
#     sanitizers), N repetitions, medians: time per tick and per interface, shell calls per tick.
#  2. Under Wine: the floor under every tick, reading the interface table (GetIfTable2 +
#     FreeMibTable, bench/iftable_floor.cpp), median of per-call times.
#  3. Under Wine: start-up to the first tray icon, Pulsivo.exe /tray against bench/ref_tray.cpp (one
#     hidden window, one icon), in a warm session: the wine server (persistent) and Wine's system
#     processes (services, explorer with its tray, winedevice, plugplay, ...) are already running
#     and idle before each start, so only the programs' own work counts. Time from starting the
#     process until Wine's tray window is mapped (an X MapNotify event: the first icon was added),
#     alternating the two programs, one discarded warm-up start each, then N starts each.
#  4. Under Wine, in the same warm session: memory of the running Pulsivo.exe /tray and of
#     ref_tray.exe, both running at once: resident set (VmRSS), proportional (Pss) and private
#     (Private_Clean + Private_Dirty) memory of the process from /proc/<pid>/smaps_rollup, and
#     Pulsivo's CPU time per minute while idle.
#
# Usage: bench/measure.sh
# Environment: PV_MEASURE_REPS (default 7), PV_MEASURE_SETTLE seconds before memory is read
# (default 10), PV_BENCH_BUILD (default build/bench), PV_MINGW_BUILD (default build/mingw),
# PV_MEASURE_DIR (default build/measure), PV_WINEPREFIX (default $PV_MEASURE_DIR/wineprefix; a
# prefix of its own: the script starts and ends its wine server).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
reps="${PV_MEASURE_REPS:-7}"
settle="${PV_MEASURE_SETTLE:-10}"
bench="$(realpath -m "${PV_BENCH_BUILD:-$root/build/bench}")"
mingw="$(realpath -m "${PV_MINGW_BUILD:-$root/build/mingw}")"
out="$(realpath -m "${PV_MEASURE_DIR:-$root/build/measure}")"
prefix="$(realpath -m "${PV_WINEPREFIX:-$out/wineprefix}")"
source "$root/bench/wine_session.sh"

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
for tool in cmake wine wineserver python3 x86_64-w64-mingw32-strip; do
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

{
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  echo "memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2/1048576}' /proc/meminfo)"
  echo "kernel: $(uname -r); wine: $(wine --version 2>/dev/null)"
  echo "compilers: $(clang++ --version | head -1); $(x86_64-w64-mingw32-g++-posix --version | head -1)"
  echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  # What was built beyond the commit: changes of the working tree to what goes into the programs.
  changes=$(git status --porcelain -- src data bench/ref_tray.cpp bench/iftable_floor.cpp cmake CMakeLists.txt \
    2>/dev/null | tr '\n' ' ' || true)
  echo "uncommitted changes built: ${changes:-none}"
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average at start: $(load)"
} > "$out/machine.txt"

echo "== native benchmarks, $reps repetitions" >&2
for b in bench_tick bench_sample; do
  "$bench/bin/$b" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$out/$b.json" --benchmark_out_format=json >/dev/null
done

echo "== Wine: prefix ($prefix)" >&2
trap session_cleanup EXIT
wine_setup

echo "== Wine: interface table floor, $reps runs" >&2
for _ in $(seq "$reps"); do
  echo "$(wine "$floor" 21 200 2>/dev/null | tr -d '\r') load=$(cut -d' ' -f1 /proc/loadavg)" >> "$out/floor.txt"
done

# One start: the ms to the first icon, then the program is ended and the session settles again.
start_once() {
  local label=$1 r
  shift
  r=$(clock start wine "$@")
  echo "$label ${r% *} $(load)" >> "$out/startup.txt"
  end_program "${r#* }"
  settle
}

echo "== Wine: start-up to the first icon in a warm session, 1 + $reps runs each" >&2
echo "before $(load)" > "$out/startup_load.txt"
warm_session "$ref"
start_once warmup-ref_tray "$ref"
start_once warmup-Pulsivo "$out/app/Pulsivo.exe" /tray
for i in $(seq "$reps"); do
  start_once ref_tray "$ref"
  start_once Pulsivo "$out/app/Pulsivo.exe" /tray
done
echo "after $(load)" >> "$out/startup_load.txt"

mem_runs=$(( reps < 3 ? reps : 3 ))
echo "== Wine: memory side by side in the warm session, $mem_runs runs, read after ${settle} s" >&2
hz=$(getconf CLK_TCK)
echo "before $(load)" > "$out/memory_load.txt"
for i in $(seq "$mem_runs"); do
  wine "$ref" >/dev/null 2>&1 &
  rp=$!
  wine "$out/app/Pulsivo.exe" /tray >/dev/null 2>&1 &
  pp=$!
  sleep "$settle"
  is_program "$rp" 'ref_tray\.exe' && is_program "$pp" 'Pulsivo\.exe' \
    || { echo "measure: a program did not start" >&2; exit 1; }
  echo "ref_tray $(mem_of "$rp")" >> "$out/memory.txt"
  echo "Pulsivo $(mem_of "$pp")" >> "$out/memory.txt"
  c0=$(cpu_of "$pp"); sleep 30; c1=$(cpu_of "$pp")
  echo "Pulsivo $(( (c1 - c0) * 1000 * 2 / hz ))" >> "$out/cpu.txt"  # ms per minute, from 30 s
  end_program "$pp"
  end_program "$rp"
  settle
done
echo "after $(load)" >> "$out/memory_load.txt"
session_cleanup
echo "load average at the end: $(load)" >> "$out/machine.txt"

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
print("Wine, start-up to the first tray icon in a warm session (ms, from starting the process until")
print("Wine's tray window is mapped; the two programs alternate; one warm-up start each not counted):\n")
print("| program | median | lower quartile | upper quartile | min | max | runs | timeouts |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
times = {}
for prog in ("ref_tray", "Pulsivo"):
    rows = st_rows.get(prog, [])
    ok = times[prog] = [int(r[0]) for r in rows if r[0] != "timeout"]
    if len(ok) >= 2:
        q = st.quantiles(ok, n=4)
        print("| %s | %d | %d | %d | %d | %d | %d | %d |"
              % (prog, st.median(ok), q[0], q[2], min(ok), max(ok), len(rows), len(rows) - len(ok)))
    else:
        print("| %s | %s | | | | | %d | %d |" % (prog, ok[0] if ok else "-", len(rows), len(rows) - len(ok)))
if times["ref_tray"] and times["Pulsivo"]:
    pairs = [int(p[0]) - int(r[0]) for r, p in zip(st_rows["ref_tray"], st_rows["Pulsivo"])
             if "timeout" not in (r[0], p[0])]
    print("\nPulsivo minus ref_tray: %d ms between the medians; per pair of neighbouring starts median %d ms"
          " (from %d to %d)" % (st.median(times["Pulsivo"]) - st.median(times["ref_tray"]), st.median(pairs),
                                min(pairs), max(pairs)))
warm = ", ".join("%s %s ms" % (k[len("warmup-"):], v[0][0]) for k, v in st_rows.items() if k.startswith("warmup-"))
if warm: print("\nWarm-up starts (not counted): " + warm)
loads = [float(r[1]) for k, rows in st_rows.items() for r in rows if len(r) > 1]
if loads: print("\n(1-minute load average during these runs: %.2f to %.2f; before and after, 1/5/15 minutes: %s)"
               % (min(loads), max(loads), "; ".join(open(os.path.join(out, "startup_load.txt")).read().split("\n")[:2])))
settles = [l.split() for l in open(os.path.join(out, "settle.txt")) if l.strip()]
idle = [l[1] for l in settles if l[0] == "baseline"]
waits = [float(l[0]) for l in settles if l[0] != "baseline"]
unsettled = sum(1 for l in settles if l[0] != "baseline" and l[1] != "settled")
print("(the idle session itself used %s ms of CPU per 2 s; before each start the script waited %.1f to %.1f s for it"
      " to be idle again; %d times it did not settle within a minute)" % (idle[0] if idle else "?", min(waits), max(waits), unsettled))

mem = table("memory.txt")
print("\nWine, memory while both run side by side (kB, median of %d runs):\n" % len(mem.get("Pulsivo", [])))
print("| program | VmRSS | Pss | private |")
print("|---|---:|---:|---:|")
for prog in ("ref_tray", "Pulsivo"):
    rows = mem[prog]
    print("| %s | %d | %d | %d |" % ((prog,) + tuple(int(st.median(int(r[i]) for r in rows)) for i in range(3))))
print("\n(load average, 1/5/15 minutes: %s)" % "; ".join(open(os.path.join(out, "memory_load.txt")).read().split("\n")[:2]))
cpu = [int(r[0]) for r in table("cpu.txt").get("Pulsivo", [])]
if cpu:
    print("\nPulsivo's CPU time while idle under Wine: median %d ms per minute (runs: %s)" % (st.median(cpu), ", ".join(map(str, cpu))))
PY
