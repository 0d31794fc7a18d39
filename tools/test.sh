#!/usr/bin/env bash
# Builds and runs every test: native unit tests and fuzzers (ASan+UBSan) with the Linux program's
# backend and end-to-end tests (on private D-Bus sessions), the optimised Linux program, then the
# Windows build's Win32 and end-to-end tests under Wine inside a virtual X display; last, the
# Windows and Linux packages, made and checked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/deps.sh

jobs="$(nproc)"
echo "== native: configure, build, test"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

echo "== linux: the optimised program and everything it installs"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"
build/linux/bin/pulsivo --version

echo "== mingw: configure, build"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"

echo "== package: portable zip, per-user installer, .deb and .tar.gz (build/package)"
bash tools/package.sh build/mingw

echo "== mingw: tests under Wine + Xvfb"
# A veth pair for the activity tests: Wine reads the near end "pvtest0" in this namespace; the far
# end lives in a namespace of its own, so test traffic never leaves the machine.
netns=pulsivo-test
veth_ready=0
if [[ $(id -u) -eq 0 ]] && command -v ip >/dev/null; then
  ip link del pvtest0 2>/dev/null || true
  ip netns del "$netns" 2>/dev/null || true
  if ip netns add "$netns" && ip link add pvtest0 type veth peer name pvtest1 &&
     ip link set pvtest1 netns "$netns" && ip link set pvtest0 up &&
     ip netns exec "$netns" ip link set pvtest1 up; then
    veth_ready=1
  fi
fi
((veth_ready)) || echo "note: no veth pair (needs root and iproute2); the activity test will be skipped"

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
if ((veth_ready)); then
  ip link del pvtest0 2>/dev/null || true
  ip netns del "$netns" 2>/dev/null || true
fi

echo "== package: the zip's content, the installer and uninstaller under Wine; the .deb and the .tar.gz"
bash tools/check_package.sh build/package || status=1
exit "$status"
