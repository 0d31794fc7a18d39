# Sourced, with the names of targets, by the scripts that run programs of the Windows build under
# Wine (from the repository's root, with $root set to it): builds those targets and exports the
# Wine environment (a prefix in build/wine-run unless WINEPREFIX is set).
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" --target "$@"

export WINEPREFIX="${WINEPREFIX:-$root/build/wine-run}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
