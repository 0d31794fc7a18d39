#!/usr/bin/env bash
# Where the memory of Pulsivo.exe goes under Wine, beside the reference tray program: the method of
# bench/measure.sh's memory part (a warm session, each build started with /tray beside
# ref_tray.exe, read after PV_MEASURE_SETTLE seconds), and then, from /proc/PID/smaps, resident and
# private kB per mapped file (each DLL Wine maps) and per anonymous kind, so that two builds (say
# one that leaves a part out) can be compared module by module. Only one Pulsivo runs at a time
# (one instance per session); the builds take turns, PV_MEASURE_REPS rounds (default 3).
#
# Usage: bench/memory_map.sh [LABEL=EXE ...]   (default: head=the stripped build/mingw Pulsivo.exe)
# Environment: as bench/measure.sh (PV_MINGW_BUILD, PV_MEASURE_DIR default build/memory_map,
# PV_WINEPREFIX, PV_MEASURE_SETTLE, PV_MEASURE_REPS).
# Output: $PV_MEASURE_DIR/report.md (figures per run and medians, then the tables of the last round)
# and the anonymous mappings of each program in anon-LABEL.txt.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
reps="${PV_MEASURE_REPS:-3}"
settle="${PV_MEASURE_SETTLE:-10}"
mingw="$(realpath -m "${PV_MINGW_BUILD:-$root/build/mingw}")"
out="$(realpath -m "${PV_MEASURE_DIR:-$root/build/memory_map}")"
prefix="$(realpath -m "${PV_WINEPREFIX:-$out/wineprefix}")"
source "$root/bench/wine_session.sh"

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

cmake --build "$mingw" -j 2 --target Pulsivo ref_tray >/dev/null
mkdir -p "$out"
rm -rf "$out"/app-* "$out"/*.txt "$out"/report.md
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("head=$mingw/bin/Pulsivo.exe")
labels=()
for b in "${builds[@]}"; do
  label=${b%%=*}
  labels+=("$label")
  mkdir -p "$out/app-$label"
  # Each build as it ships: stripped, with its data beside it.
  x86_64-w64-mingw32-strip --strip-all -o "$out/app-$label/Pulsivo.exe" "${b#*=}"
  cp -R data/IconSets data/PvoLangs.ini "$out/app-$label/"
done
ref="$mingw/bin/ref_tray.exe"

trap session_cleanup EXIT
wine_setup
warm_session "$ref"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); commit $(git rev-parse --short HEAD); load $(load)" > "$out/figures.txt"
for i in $(seq "$reps"); do
  for label in "${labels[@]}"; do
    wine "$ref" >/dev/null 2>&1 &
    rp=$!
    wine "$out/app-$label/Pulsivo.exe" /tray >/dev/null 2>&1 &
    pp=$!
    sleep "$settle"
    is_program "$rp" 'ref_tray\.exe' && is_program "$pp" 'Pulsivo\.exe' \
      || { echo "memory_map: a program did not start" >&2; exit 1; }
    echo "$label $(mem_of "$pp") ref_tray $(mem_of "$rp") load $(load)" >> "$out/figures.txt"
    python3 "$root/bench/smaps_by_file.py" "$label=$pp" ref_tray="$rp" > "$out/files-$label.md"
    python3 "$root/bench/smaps_by_file.py" --anon "$pp" > "$out/anon-$label.txt"
    python3 "$root/bench/smaps_by_file.py" --anon "$rp" > "$out/anon-ref_tray.txt"
    end_program "$pp"
    end_program "$rp"
    settle
  done
done

python3 - "$out" "${labels[@]}" <<'PY' | tee "$out/report.md"
import os, statistics as st, sys
out, labels = sys.argv[1], sys.argv[2:]
lines = open(os.path.join(out, "figures.txt")).read().splitlines()
print(lines[0] + "\n")
print("| build | VmRSS | Pss | private | ref_tray VmRSS | Pss | private | private / ref | VmRSS / ref |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for label in labels:
    rows = [l.split() for l in lines[1:] if l.split()[0] == label]
    for r in rows:
        p, q = [int(v) for v in r[1:4]], [int(v) for v in r[5:8]]
        print("| %s | %d | %d | %d | %d | %d | %d | %.2f | %.2f |" % (label, *p, *q, p[2] / q[2], p[0] / q[0]))
    med = [st.median(int(r[k]) for r in rows) for k in (1, 2, 3, 5, 6, 7)]
    print("| **%s, medians** | %d | %d | %d | %d | %d | %d | %.2f | %.2f |"
          % (label, *med, med[2] / med[5], med[0] / med[3]))
for label in labels:
    print("\nkB per mapping, %s beside ref_tray (last round):\n" % label)
    print(open(os.path.join(out, "files-%s.md" % label)).read())
PY
