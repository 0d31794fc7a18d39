#!/usr/bin/env bash
# Checks the release packages that tools/package.sh made; fails loudly on the first fault.
# Windows:
#  1. The portable zip holds exactly Pulsivo.exe (stripped, x64), IconSets/ (as in data/, every set
#     whole: its size folders and its light/ folder too), PvoLangs.ini, README.md, the pictures the
#     read-me shows (docs/img/) and LICENSE, under "Pulsivo/", with the repository's bytes.
#  2. The installer, run silently (/S) under Wine in a fresh prefix, installs those files under the
#     user's local programs folder, a Start-menu shortcut and the uninstall key under HKCU; its
#     uninstaller refuses while Pulsivo runs, and afterwards removes the files, the shortcut, the
#     key and the log-on start value, leaving other Run values and the user's settings alone.
# Linux:
#  3. The .deb: its control fields (Depends naming the package of every library the program and
#     its modules link against, Installed-Size of its content), exactly the expected files with the
#     repository's bytes, root's, in Debian's modes, a stripped program, icons equal to the icon
#     file's frames, a valid desktop entry, its md5sums; lintian with no error or warning and no
#     other remark than the ones listed below; its Depends resolvable by apt (simulated), every
#     package it recommends or suggests known; installed by dpkg into a scratch root with a
#     database of its own (the machine's package database untouched), its pulsivo prints the
#     project's version and shows its icon in a real panel (tests/linux/real_panel_test.sh), and
#     dpkg -r removes every file again.
#  4. The .tar.gz: the .deb's usr/ tree under pulsivo-<version>-linux-<machine>/ with an INSTALL
#     text, the same bytes; unpacked, its bin/pulsivo prints the version and shows its icon too.
# Usage: tools/check_package.sh [--windows | --linux] [package-dir]   (both by default; package-dir
# defaults to build/package). The Windows checks need Wine and start a virtual display when there
# is none.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
arguments=("$@")
windows=1
linux=1
case "${1:-}" in
  --windows) linux=0; shift ;;
  --linux) windows=0; shift ;;
  -*) echo "usage: tools/check_package.sh [--windows | --linux] [package-dir]" >&2; exit 2 ;;
esac
out="$(realpath -m "${1:-$root/build/package}")"

if ((windows)) && [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "${arguments[@]}"
fi

fail() { echo "check_package: FAIL: $*" >&2; exit 1; }
version="$(sed -n 's/^project(Pulsivo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[[ -n "$version" ]] || fail "no project version in CMakeLists.txt"

check_windows() {
  local zip="$out/Pulsivo-$version-win64.zip"
  local setup="$out/Pulsivo-$version-win64-setup.exe"
  [[ -f "$zip" ]] || fail "no $zip"
  [[ -f "$setup" ]] || fail "no $setup"

  echo "== zip: $zip"
  local unpacked="$out/check/unzipped"
  rm -rf "$out/check"
  mkdir -p "$unpacked"
  python3 - "$zip" "$root" "$unpacked" <<'PY' || fail "zip content"
import os, struct, sys, zipfile
zpath, root, dest = sys.argv[1:]
faults = []
with zipfile.ZipFile(zpath) as z:
    if z.testzip() is not None:
        sys.exit("zip: a damaged entry")
    names = set(z.namelist())
    z.extractall(dest)
expected = {"Pulsivo/" + n: os.path.join(root, src) for n, src in
            [("PvoLangs.ini", "data/PvoLangs.ini"), ("README.md", "README.md"), ("LICENSE", "LICENSE")]}
sets = os.path.join(root, "data", "IconSets")
# Every file at any depth: the pictures of other sizes and for light taskbars live in subfolders.
for folder, _, files in os.walk(sets):
    for f in files:
        p = os.path.join(folder, f)
        expected["Pulsivo/IconSets/" + os.path.relpath(p, sets).replace(os.sep, "/")] = p
# Every picture the read-me shows, at the path it links it by (docs/img/...).
import re
with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
    for link in sorted(set(re.findall(r"\]\((docs/img/[^)]+)\)", readme.read()))):
        expected["Pulsivo/" + link] = os.path.join(root, link)
if not any(n.startswith("Pulsivo/docs/img/") for n in expected):
    faults.append("the read-me shows no picture")
if not any(n.startswith("Pulsivo/IconSets/") for n in expected):
    faults.append("data/IconSets is empty")
elif not any(n.startswith("Pulsivo/IconSets/") and n.count("/") >= 4 for n in expected):
    faults.append("data/IconSets has no size folders inside its sets")
wanted = set(expected) | {"Pulsivo/Pulsivo.exe"}
for n in sorted(wanted - names): faults.append("missing " + n)
# No settings file at any depth, in any case: a PvoOpts.ini beside Pulsivo.exe would make every
# unpacked copy portable, which is the user's choice (README, "Portable use"), not the package's.
for n in sorted(names):
    if n.rstrip("/").rsplit("/", 1)[-1].lower() in ("pvoopts.ini", "pvointfs.ini"):
        faults.append("ships a settings file: " + n)
for n in sorted(names - wanted): faults.append("unexpected " + n)
for n, src in sorted(expected.items()):
    if n in names and open(os.path.join(dest, n), "rb").read() != open(src, "rb").read():
        faults.append("differs from the repository: " + n)
lic = open(os.path.join(root, "LICENSE"), encoding="utf-8").read()
if "MIT License" not in lic or "the Pulsivo authors" not in lic:
    faults.append("LICENSE is not the MIT licence of the Pulsivo authors")
exe = os.path.join(dest, "Pulsivo/Pulsivo.exe")
if os.path.exists(exe):
    b = open(exe, "rb").read()
    pe = struct.unpack_from("<I", b, 0x3C)[0] if b[:2] == b"MZ" else None
    if pe is None or b[pe:pe + 4] != b"PE\0\0":
        faults.append("Pulsivo.exe is not a PE file")
    else:
        machine, nsect, _, symptr, nsyms, optsize = struct.unpack_from("<HHIIIH", b, pe + 4)
        if machine != 0x8664: faults.append("Pulsivo.exe is not x64 (machine %#x)" % machine)
        if symptr or nsyms: faults.append("Pulsivo.exe keeps its symbol table (not stripped)")
        sect = pe + 24 + optsize
        for i in range(nsect):
            raw = b[sect + 40 * i: sect + 40 * i + 8].rstrip(b"\0")
            if raw.startswith(b".debug") or raw.startswith(b"/"):
                faults.append("Pulsivo.exe keeps debug section " + raw.decode("latin-1"))
if faults:
    print("\n".join("  " + f for f in faults), file=sys.stderr)
    sys.exit(1)
print("  %d entries, as expected" % len(names))
PY

  echo "== installer: $setup"
  export WINEPREFIX="$out/check/wineprefix" WINEDEBUG=-all WINEARCH=win64
  # No Mono/Gecko installs, and no desktop entries written into the real home folder.
  export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  pulsivo_pid=""
  cleanup() {
    [[ -n "$pulsivo_pid" ]] && kill "$pulsivo_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  }
  trap cleanup EXIT
  wineserver -k 2>/dev/null || true
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true

  winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
  unix() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
  regq() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r'; }
  localwin="$(winvar LOCALAPPDATA)"
  instwin="$localwin\\Programs\\Pulsivo"
  inst="$(unix "$instwin")"
  shortcut="$(unix "$(winvar APPDATA)")/Microsoft/Windows/Start Menu/Programs/Pulsivo.lnk"
  settings="$(unix "$localwin")/Pulsivo"
  uninstkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pulsivo'
  runkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
  [[ -n "$inst" && "$inst" == /* ]] || fail "cannot resolve the local programs folder ($instwin)"

  wine "$setup" /S 2>/dev/null || fail "silent install ended with status $?"
  wineserver -w || true
  [[ -f "$inst/Uninstall.exe" ]] || fail "no uninstaller in $inst"
  diff -r --exclude=Uninstall.exe "$unpacked/Pulsivo" "$inst" || fail "installed files differ from the zip's"
  [[ -f "$shortcut" ]] || fail "no Start-menu shortcut at $shortcut"
  regq "$uninstkey" DisplayName | grep -q 'REG_SZ *Pulsivo$' || fail "uninstall key: DisplayName"
  regq "$uninstkey" UninstallString | grep -qF "\"$instwin\\Uninstall.exe\"" || fail "uninstall key: UninstallString"
  regq "$uninstkey" InstallLocation | grep -qF "$instwin" || fail "uninstall key: InstallLocation"
  echo "  installed into $instwin, shortcut and uninstall key present"

  # Pulsivo started from the installation writes its log-on start value at first start (after it took
  # its mutex): wait for that value, then the uninstaller must refuse and leave everything in place.
  wine "$inst/Pulsivo.exe" /tray >/dev/null 2>&1 &
  pulsivo_pid=$!
  for _ in $(seq 150); do regq "$runkey" Pulsivo | grep -q REG_SZ && break; sleep 0.2; done
  regq "$runkey" Pulsivo | grep -qF "$instwin\\Pulsivo.exe" || fail "the installed Pulsivo did not start"
  status=0
  wine "$inst/Uninstall.exe" /S "_?=$instwin" 2>/dev/null || status=$?
  ((status != 0)) || fail "the uninstaller went ahead while Pulsivo was running"
  [[ -f "$inst/Pulsivo.exe" && -f "$shortcut" ]] || fail "the refused uninstall removed files"
  regq "$uninstkey" DisplayName | grep -q Pulsivo || fail "the refused uninstall removed the uninstall key"
  echo "  uninstall refused while Pulsivo runs (status $status)"
  wine taskkill /f /im Pulsivo.exe >/dev/null 2>&1 || true
  wait "$pulsivo_pid" 2>/dev/null || true
  pulsivo_pid=""

  # Things that are not the uninstaller's to remove.
  wine reg add "$runkey" /v OtherProgram /t REG_SZ /d 'C:\other.exe' /f >/dev/null 2>&1 || fail "reg add"
  mkdir -p "$settings"
  echo "[Options]" > "$settings/PvoOpts.ini"

  wine "$inst/Uninstall.exe" /S 2>/dev/null || fail "silent uninstall ended with status $?"
  wineserver -w || true  # the uninstaller runs from a temporary copy; wait for it
  [[ ! -e "$inst" ]] || { find "$inst" >&2; fail "the installation folder is still there"; }
  [[ ! -e "$shortcut" ]] || fail "the Start-menu shortcut is still there"
  ! regq "$uninstkey" DisplayName | grep -q Pulsivo || fail "the uninstall key is still there"
  ! regq "$runkey" Pulsivo | grep -q REG_SZ || fail "the log-on start value is still there"
  regq "$runkey" OtherProgram | grep -q 'other.exe' || fail "another program's Run value was removed"
  [[ -f "$settings/PvoOpts.ini" ]] || fail "the user's settings were removed"
  echo "  uninstalled: files, shortcut, uninstall key and log-on start value gone; the rest kept"
}

# lintian's remarks that stay, each with its reason; any other remark fails the check.
readonly kLintianKept=(
  # The program is built with _FORTIFY_SOURCE=2 and checks the calls whose sizes the compiler
  # knows (__memcpy_chk ...); calls with sizes known only at run time (read, memcpy of a buffer's
  # length) stay plain, and lintian's heuristic reports every plain one as this information.
  hardening-no-fortify-functions
)

check_linux() {
  local arch machine tool
  arch="$(dpkg --print-architecture)"
  machine="$(uname -m)"
  local deb="$out/pulsivo_${version}_${arch}.deb"
  local tarball="$out/pulsivo-$version-linux-$machine.tar.gz"
  [[ -f "$deb" ]] || fail "no $deb"
  [[ -f "$tarball" ]] || fail "no $tarball"
  for tool in dpkg-deb lintian readelf identify compare desktop-file-validate; do
    command -v "$tool" >/dev/null || fail "$tool missing (tools/deps.sh installs it)"
  done
  local scratch="$out/check-linux"
  rm -rf "$scratch"
  mkdir -p "$scratch/deb-root" "$scratch/tar-root"

  echo "== deb: $deb"
  # Unpacked as dpkg would install it, into a scratch root; the machine's dpkg database is not touched.
  dpkg -x "$deb" "$scratch/deb-root"
  tar -xzf "$tarball" -C "$scratch/tar-root"
  python3 tools/linux/check_packages.py "$root" "$deb" "$scratch/deb-root" "$tarball" "$scratch/tar-root" \
    "$version" "$arch" || fail "Linux package content"

  # Every remark lintian has (its status tells only whether it could check the package).
  local remarks tag line unexpected=()
  remarks="$(lintian --fail-on none --pedantic --display-info --display-experimental "$deb" 2>&1)" ||
    fail "lintian could not check the package: $remarks"
  remarks="$(grep -v '^running with root privileges' <<<"$remarks" || true)"
  while IFS= read -r line; do
    [[ -n "$line" ]] || continue
    tag="$(sed -n 's/^[A-Z]: pulsivo[^:]*: \([^ ]*\).*/\1/p' <<<"$line")"
    if [[ -z "$tag" || " ${kLintianKept[*]} " != *" $tag "* || "$line" == [EW]:* ]]; then
      unexpected+=("$line")
    fi
  done <<<"$remarks"
  ((${#unexpected[@]} == 0)) || fail "lintian: $(printf '\n  %s' "${unexpected[@]}")"
  echo "  lintian: no error or warning; kept: ${kLintianKept[*]}"

  # Its relations name what this machine's archive has: Depends resolve (apt, simulated only), and
  # every package Recommends and Suggests name exists. A machine whose package lists were cleaned
  # away (as container images do) gets them again first.
  if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
    if [[ $(id -u) -eq 0 ]]; then
      apt-get update -qq >"$scratch/apt-update.log" 2>&1 || { cat "$scratch/apt-update.log" >&2; fail "apt-get update failed"; }
    else
      sudo -n apt-get update -qq >"$scratch/apt-update.log" 2>&1 || { cat "$scratch/apt-update.log" >&2; fail "no package lists, and apt-get update cannot run"; }
    fi
  fi
  apt-get install -s -q --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt cannot satisfy the .deb's Depends on this machine"; }
  local name
  for name in $(dpkg-deb -f "$deb" Recommends Suggests | sed 's/^[A-Za-z]*: //; s/([^)]*)//g' | tr ',|' '\n\n'); do
    apt-cache show --no-all-versions "$name" >/dev/null 2>&1 || fail "Recommends or Suggests names $name, which apt does not know"
  done
  echo "  Depends resolve with apt; Recommends and Suggests name known packages"

  # Installed by dpkg itself into a scratch root with a database of its own (the machine's
  # libraries stand in for the Depends), and later removed from there.
  local dpkg_root="$scratch/dpkg-root"
  mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
  : >"$dpkg_root/var/lib/dpkg/status"
  dpkg --root="$dpkg_root" --force-depends --force-not-root -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log" >&2; fail "dpkg --root could not install the .deb"; }
  diff -r --exclude=var "$scratch/deb-root" "$dpkg_root" || fail "dpkg installed other files than the .deb holds"

  # Run from where they were installed and unpacked: the version, then the icon in a real panel,
  # which needs the icon sets found through the installed layout (share/pulsivo beside bin/).
  local program printed
  for program in "$dpkg_root/usr/bin/pulsivo" "$scratch/tar-root/pulsivo-$version-linux-$machine/bin/pulsivo"; do
    printed="$("$program" --version)" || fail "$program --version ended with status $?"
    [[ "$printed" == "pulsivo $version" ]] || fail "$program --version printed '$printed', not 'pulsivo $version'"
    XDG_CONFIG_HOME="$scratch/config" PV_PANEL_COLOURS=2E3A47 PV_PANEL_BLOCK=8 PV_PANEL_WAIT=30 \
      PV_PANEL_SHOT="$scratch/panel-$(basename "$(dirname "$(dirname "$program")")").png" \
      tests/linux/real_panel_test.sh "$program" --tray >"$scratch/panel.log" 2>&1 ||
      { cat "$scratch/panel.log" >&2; fail "$program shows no icon in a panel"; }
    echo "  ${program#"$scratch/"}: prints 'pulsivo $version', shows its icon in a panel"
  done

  dpkg --root="$dpkg_root" -r pulsivo >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg -r failed"; }
  local left
  left="$(cd "$dpkg_root" && find . -mindepth 1 -not -path './var' -not -path './var/*')"
  [[ -z "$left" ]] || fail "dpkg -r left files behind: $left"
  echo "  dpkg --root installed it and removed it again, leaving nothing"
}

((linux)) && check_linux
((windows)) && check_windows
echo "check_package: OK"
