#!/usr/bin/env bash
# Builds and runs every test: native unit tests and fuzzers (ASan+UBSan), then the Windows build's
# Win32 and end-to-end tests under Wine inside a virtual X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/deps.sh

jobs="$(nproc)"
echo "== native: configure, build, test"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

echo "== mingw: configure, build"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"

echo "== mingw: tests under Wine + Xvfb"
export PV_WINEPREFIX="$root/build/mingw/wineprefix"
export WINEPREFIX="$PV_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# A fresh prefix per run: nothing of an earlier run (settings, registry, a stray process) leaks in.
wineserver -k 2>/dev/null || true
rm -rf "$PV_WINEPREFIX"
status=0
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  ctest --preset mingw
' || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
