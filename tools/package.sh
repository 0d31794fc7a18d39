#!/usr/bin/env bash
# Builds the release package from a MinGW build of Pulsivo.exe:
#   build/package/Pulsivo-<version>-win64.zip        portable: unpack anywhere and run
#   build/package/Pulsivo-<version>-win64-setup.exe  per-user installer (NSIS), no administrator rights
# Usage: tools/package.sh [build-dir]   (default build/mingw; Pulsivo is built there first if needed)
# PV_PACKAGE_DIR overrides the output folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="$(realpath -m "${1:-$root/build/mingw}")"
out="$(realpath -m "${PV_PACKAGE_DIR:-$root/build/package}")"
strip_tool="$(command -v x86_64-w64-mingw32-strip)" || { echo "package: x86_64-w64-mingw32-strip missing" >&2; exit 1; }
command -v makensis >/dev/null || { echo "package: makensis missing (Debian package nsis)" >&2; exit 1; }

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake --preset mingw -B "$build" >/dev/null
fi
cmake --build "$build" --target Pulsivo >/dev/null
exe="$build/bin/Pulsivo.exe"
[[ -f "$exe" ]] || { echo "package: $exe was not built" >&2; exit 1; }
# The version the executable was built with: project() in CMakeLists.txt, as the build configured it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[[ -n "$version" ]] || { echo "package: no project version in $build/CMakeCache.txt" >&2; exit 1; }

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
