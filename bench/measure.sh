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

load() { cut -d' ' -f1-3 /proc/loadavg; }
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
export WINEPREFIX="$prefix" PV_WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
anchor=()  # the processes that keep the warm session alive (below)
cleanup() {
  for pid in "${anchor[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || true
wineserver -w || true

# The clock and the session watcher (Python, the X client library through ctypes, /proc):
#   start CMD...  starts CMD and prints the ms until Wine's tray window is mapped, and CMD's pid
#   baseline      the CPU time (ms) that the idle session (the wine server and every Windows process
#                 of the prefix) uses in 2 s: the least of several windows
#   settle B      waits until, for a second, explorer runs, Wine's tray shows no icon and the session
#                 used at most B + 30 ms of CPU in the last 2 s; prints the seconds waited and whether
#                 it settled
cat > "$out/wineclock.py" <<'PY'
import ctypes, os, select, subprocess, sys, time
x = ctypes.CDLL("libX11.so.6")
vp, ul = ctypes.c_void_p, ctypes.c_ulong
x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = vp, [ctypes.c_char_p]
x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = ul, [vp]
x.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
x.XFetchName.argtypes = [vp, ul, ctypes.POINTER(ctypes.c_char_p)]
x.XFree.argtypes = [vp]
x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ul)),
                         ctypes.POINTER(ctypes.c_uint)]
x.XGetWindowAttributes.argtypes = [vp, ul, vp]
for f in (x.XPending, x.XConnectionNumber):
    f.argtypes = [vp]
x.XNextEvent.argtypes = [vp, vp]
x.XSync.argtypes = [vp, ctypes.c_int]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, vp, vp)
ignore_errors = ERROR_HANDLER(lambda d, e: 0)  # a window may be gone before its name is read
x.XSetErrorHandler(ignore_errors)
TRAY, MAP_NOTIFY, SUBSTRUCTURE_NOTIFY, IS_VIEWABLE = b"Wine System Tray", 19, 1 << 19, 2
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)

def name_of(w):
    name = ctypes.c_char_p()
    if not x.XFetchName(d, w, ctypes.byref(name)) or not name.value:
        return b""
    value = name.value
    x.XFree(name)
    return value

def tray_state():
    """None: no tray window (Wine keeps the X window of its tray only while icons are shown); else
    whether it is viewable (map_state: int at byte 92 of XWindowAttributes)."""
    r, p, kids, n = ul(), ul(), ctypes.POINTER(ul)(), ctypes.c_uint()
    if not x.XQueryTree(d, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n)):
        return None
    found, shown = False, False
    attrs = ctypes.create_string_buffer(256)
    for i in range(n.value):
        if name_of(kids[i]) == TRAY:
            found = True
            if x.XGetWindowAttributes(d, kids[i], attrs):
                shown = shown or int.from_bytes(attrs.raw[92:96], "little") == IS_VIEWABLE
    if n.value:
        x.XFree(kids)
    return shown if found else None

def session():
    """CPU clock ticks used so far by the wine server and the Windows processes of this prefix, and
    whether explorer (the desktop, with the tray) is among them."""
    tag, ticks, explorer = b"WINEPREFIX=" + os.environ["WINEPREFIX"].encode() + b"\0", 0, False
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if not os.path.basename(os.readlink("/proc/%s/exe" % pid)).startswith("wine"):
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if tag not in f.read() + b"\0":
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                explorer = explorer or b"explorer.exe" in f.read()
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return ticks, explorer

HZ, WINDOW = os.sysconf("SC_CLK_TCK"), 2.0

def cpu_over_window():
    """ms of CPU the session used in the last WINDOW seconds (sampled every 0.25 s), and explorer."""
    history = []
    while True:
        ticks, explorer = session()
        now = time.monotonic()
        history.append((now, ticks))
        old = [h for h in history if h[0] <= now - WINDOW]
        if old:
            history = history[len(old) - 1:]  # the newest sample at least WINDOW old, and later ones
            yield (ticks - old[-1][1]) * 1000 / HZ * WINDOW / (now - old[-1][0]), explorer
        time.sleep(0.25)

if sys.argv[1] == "start":
    x.XSelectInput(d, root, SUBSTRUCTURE_NOTIFY)
    x.XSync(d, 0)
    ev = (ctypes.c_long * 24)()
    fd = x.XConnectionNumber(d)
    t0 = time.monotonic()
    proc = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while time.monotonic() - t0 < 30:
        while x.XPending(d):
            x.XNextEvent(d, ev)
            if ev[0] & 0xFFFFFFFF == MAP_NOTIFY:  # XMapEvent: type, serial, send_event, display, event, window
                t1 = time.monotonic()
                if name_of(ev[5]) == TRAY:
                    print("%d %d" % (round((t1 - t0) * 1000), proc.pid))
                    sys.exit(0)
        select.select([fd], [], [], 0.2)
    print("timeout %d" % proc.pid)
elif sys.argv[1] == "baseline":
    # The session's own steady use (one of Wine's winedevice processes keeps using some CPU): the
    # least of 20 windows, 0.25 s apart.
    windows = cpu_over_window()
    print("%.0f" % min(next(windows)[0] for _ in range(20)))
elif sys.argv[1] == "settle":
    limit, t0, quiet = float(sys.argv[2]) + 30, time.monotonic(), 0
    for used, explorer in cpu_over_window():
        quiet = quiet + 1 if used <= limit and explorer and not tray_state() else 0
        if quiet == 4:  # for a second
            print("%.1f settled %.0f" % (time.monotonic() - t0, used))
            sys.exit(0)
        if time.monotonic() - t0 > 60:
            print("%.1f unsettled %.0f explorer=%s tray=%s" % (time.monotonic() - t0, used, explorer, tray_state()))
            sys.exit(1)
PY
clock() { python3 "$out/wineclock.py" "$@"; }
# Waits for the session to be idle; a session that does not settle within a minute is noted.
settle() {
  local r
  r=$(clock settle "$baseline") || echo "measure: the Wine session did not settle ($r)" >&2
  echo "$r" >> "$out/settle.txt"
}
# Ends a program of the session by its Unix process and waits until it is gone.
end_program() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
}
# A warm session: a persistent wine server; the system processes brought up by one start of
# ref_tray (it shows its icon for a second, so explorer has made its tray window, and ends); and
# an idle cmd.exe reading a pipe that stays silent, so the session always has a user process and
# explorer does not leave when the measured program ends.
baseline=0
warm_session() {
  wineserver -w || true
  wineserver -p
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
warm_session
start_once warmup-ref_tray "$ref"
start_once warmup-Pulsivo "$out/app/Pulsivo.exe" /tray
for i in $(seq "$reps"); do
  start_once ref_tray "$ref"
  start_once Pulsivo "$out/app/Pulsivo.exe" /tray
done
echo "after $(load)" >> "$out/startup_load.txt"

# kB figures of one Unix process: VmRSS, Pss, private; and its CPU time in clock ticks.
mem_of() {
  local pid=$1 rss pss priv
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
  priv=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup")
  echo "$rss $pss $priv"
}
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The Unix process of a program started with `wine EXE &` is the shell's child itself (wine execs).
is_program() { tr '\0' ' ' < "/proc/$1/cmdline" 2>/dev/null | grep -q "$2"; }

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
cleanup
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
