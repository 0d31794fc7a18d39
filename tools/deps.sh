#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pulsivo need,
# but only those that are missing. Safe to run again and again.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  mingw-w64 wine wine64 xvfb xauth x11-utils xdotool imagemagick
  googletest libgtest-dev libbenchmark-dev libspng-dev zlib1g-dev pkg-config
  iproute2 binutils-mingw-w64-x86-64 python3 nsis
  linux-libc-dev
  libglib2.0-dev dbus dbus-daemon dbus-session-bus-common
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils dbus-bin libglib2.0-bin
  dpkg-dev lintian desktop-file-utils
  libgtk-3-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
