#!/usr/bin/env bash
# Builds the release packages into build/package/:
#   Pulsivo-<version>-win64.zip        Windows, portable: unpack anywhere and run
#   Pulsivo-<version>-win64-setup.exe  Windows, per-user installer (NSIS), no administrator rights
#   pulsivo_<version>_<arch>.deb       Debian and Ubuntu, from the linux preset (build/linux)
#   pulsivo-<version>-linux-<machine>.tar.gz  other distributions: the same tree, runs unpacked
# Usage: tools/package.sh [--windows | --linux] [mingw-build-dir]
#   (both kinds by default; mingw-build-dir defaults to build/mingw; each program is built first)
# PV_PACKAGE_DIR overrides the output folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

windows=1
linux=1
case "${1:-}" in
  --windows) linux=0; shift ;;
  --linux) windows=0; shift ;;
  -*) echo "usage: tools/package.sh [--windows | --linux] [mingw-build-dir]" >&2; exit 2 ;;
esac
build="$(realpath -m "${1:-$root/build/mingw}")"
out="$(realpath -m "${PV_PACKAGE_DIR:-$root/build/package}")"
mkdir -p "$out"

# The version a build was configured with: project() in CMakeLists.txt.
project_version() {
  local version
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")"
  [[ -n "$version" ]] || { echo "package: no project version in $1/CMakeCache.txt" >&2; exit 1; }
  echo "$version"
}

package_windows() {
  local strip_tool exe version name stage
  strip_tool="$(command -v x86_64-w64-mingw32-strip)" || { echo "package: x86_64-w64-mingw32-strip missing" >&2; exit 1; }
  command -v makensis >/dev/null || { echo "package: makensis missing (Debian package nsis)" >&2; exit 1; }

  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake --preset mingw -B "$build" >/dev/null
  fi
  cmake --build "$build" --target Pulsivo >/dev/null
  exe="$build/bin/Pulsivo.exe"
  [[ -f "$exe" ]] || { echo "package: $exe was not built" >&2; exit 1; }
  version="$(project_version "$build")"

  name="Pulsivo-$version-win64"
  stage="$out/stage/Pulsivo"
  rm -rf "$out/stage" "$out/$name.zip" "$out/$name-setup.exe"
  mkdir -p "$stage"

  # The files that ship: the stripped executable, the icon sets and the language file (from data/,
  # the same source the build copies beside the executable), the read-me and the licence.
  "$strip_tool" --strip-all -o "$stage/Pulsivo.exe" "$exe"
  cp -R data/IconSets "$stage/IconSets"
  cp data/PvoLangs.ini README.md LICENSE "$stage/"
  # The pictures the read-me shows, at the paths it links them by.
  mkdir -p "$stage/docs/img"
  grep -o '](docs/img/[^)]*)' README.md | sed 's/^](//; s/)$//' | sort -u | while read -r picture; do
    cp "$picture" "$stage/$picture"
  done

  # Portable zip, entries under "Pulsivo/", sorted, with fixed times so that equal inputs give an
  # equal archive.
  python3 - "$out/stage" "$out/$name.zip" <<'PY'
import os, sys, zipfile
stage, dest = sys.argv[1], sys.argv[2]
paths = []
for folder, dirs, files in os.walk(stage):
    dirs.sort()
    paths += [os.path.join(folder, f) for f in sorted(files)]
with zipfile.ZipFile(dest, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for p in paths:
        info = zipfile.ZipInfo(os.path.relpath(p, stage).replace(os.sep, "/"), (2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(p, "rb") as f:
            z.writestr(info, f.read())
PY

  makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" \
    -DICON="$root/src/win32app/res/pulsivo.ico" -DOUTFILE="$out/$name-setup.exe" \
    "$root/packaging/Pulsivo.nsi"

  echo "package: $out/$name.zip"
  echo "package: $out/$name-setup.exe"
}

# Runs a build step quietly; on a failure shows its output and ends.
quietly() {
  local log
  log="$(mktemp)"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "package: failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}

# A file's first four bytes are the ELF magic.
is_elf() { [[ "$(head -c4 "$1" | od -An -tx1 | tr -d ' \n')" == 7f454c46 ]]; }

package_linux() {
  local tool
  for tool in dpkg-deb dpkg-shlibdeps dpkg strip gzip tar; do
    command -v "$tool" >/dev/null || { echo "package: $tool missing (tools/deps.sh installs it)" >&2; exit 1; }
  done
  local build="$root/build/linux"
  [[ -f "$build/CMakeCache.txt" ]] || quietly cmake --preset linux
  # Everything, so that every target `cmake --install` installs (the program, its modules) is built.
  quietly cmake --build "$build"
  local version arch machine epoch
  version="$(project_version "$build")"
  arch="$(dpkg --print-architecture)"
  machine="$(uname -m)"
  # Every file's time: the last commit's, so that equal sources give equal packages.
  epoch="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
  export SOURCE_DATE_EPOCH="$epoch"
  local deb="$out/pulsivo_${version}_${arch}.deb"
  local tarname="pulsivo-$version-linux-$machine"
  local stage="$out/stage-linux"
  # debian/pulsivo: where dpkg-shlibdeps expects a package's files to be.
  local tree="$stage/debian/pulsivo"
  rm -rf "$stage" "$deb" "$out/$tarname.tar.gz"
  mkdir -p "$tree"

  # The installed tree, under a staging root (DESTDIR: never the machine's own /usr).
  DESTDIR="$tree" quietly cmake --install "$build" --prefix /usr
  [[ -x "$tree/usr/bin/pulsivo" ]] || { echo "package: cmake --install gave no usr/bin/pulsivo" >&2; exit 1; }

  # Stripped: the program of all symbols, its modules (lib/pulsivo) of those nothing links against.
  local elfs=() file
  while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    elfs+=("${file#"$stage"/}")  # relative to where dpkg-shlibdeps runs
    if [[ "$file" == "$tree/usr/bin/"* ]]; then
      strip --strip-all --remove-section=.comment "$file"
    else
      strip --strip-unneeded --remove-section=.comment "$file"
    fi
  done < <(find "$tree/usr/bin" "$tree/usr/lib" -type f -print0 2>/dev/null | sort -z)

  # Debian's documentation files: the licence as a machine-readable copyright file, a changelog.
  local doc="$tree/usr/share/doc/pulsivo" maintainer
  mkdir -p "$doc"
  maintainer="$(sed -n 's/^Maintainer: //p' packaging/linux/control.in)"
  {
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: Pulsivo"
    echo
    echo "Files: *"
    echo "Copyright: $(sed -n 's/^Copyright (c) //p' LICENSE)"
    echo "License: Expat"
    echo
    echo "License: Expat"
    # The licence's text after its copyright line, indented, empty lines as " .".
    sed '1,/^Copyright/d' LICENSE | sed '/./,$!d' | sed 's/^$/./; s/^/ /'
  } >"$doc/copyright"
  {
    echo "pulsivo ($version) unstable; urgency=medium"
    echo
    echo "  * Pulsivo $version."
    echo
    echo " -- $maintainer  $(LC_ALL=C date -u -R -d "@$epoch")"
  } | gzip -9n >"$doc/changelog.gz"
  find "$tree/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

  # Modes as Debian wants them: folders and programs 0755, everything else (modules too) 0644.
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f -exec chmod 0644 {} +
  chmod 0755 "$tree"/usr/bin/*

  # Depends: the libraries the program and its modules link against (dpkg-shlibdeps reads the
  # packages' symbol files; it wants a debian/control where it runs), then what it talks to.
  local shlibs
  mkdir -p "$tree/DEBIAN"  # marks the package's root for dpkg-shlibdeps
  printf 'Source: pulsivo\n\nPackage: pulsivo\nArchitecture: any\n' >"$stage/debian/control"
  shlibs="$(cd "$stage" && dpkg-shlibdeps -O "${elfs[@]}" | sed -n 's/^shlibs:Depends=//p')"
  [[ -n "$shlibs" ]] || { echo "package: dpkg-shlibdeps found no dependency" >&2; exit 1; }

  # Installed-Size: KiB, each file rounded up, one for every other entry, the root folder too (as
  # dpkg-gencontrol counts).
  local size
  size="$(find "$tree" -path "$tree/DEBIAN" -prune -o -printf '%y %s\n' | awk '$1 == "f" { s += int(($2 + 1023) / 1024); next } { s += 1 } END { print s }')"
  sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$size/" \
      -e "s/@SHLIBS@/$shlibs/" packaging/linux/control.in >"$tree/DEBIAN/control"
  (cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
  chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
  find "$tree" -exec touch -h -d "@$epoch" {} +
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null

  # The same tree for other distributions, relative: bin/ lib/ share/ and a short INSTALL.
  local tardir="$stage/tar/$tarname"
  mkdir -p "$tardir"
  cp -a "$tree/usr/." "$tardir/"
  sed "s/@VERSION@/$version/" packaging/linux/INSTALL >"$tardir/INSTALL"
  chmod 0644 "$tardir/INSTALL"
  find "$tardir" -exec touch -h -d "@$epoch" {} +
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$stage/tar" -cf - "$tarname" |
    gzip -9n >"$out/$tarname.tar.gz"

  echo "package: $deb"
  echo "package: $out/$tarname.tar.gz"
}

((windows)) && package_windows
((linux)) && package_linux
exit 0
