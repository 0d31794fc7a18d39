#!/usr/bin/env bash
# Runs the end-to-end tests that need an interface to go away while Pulsivo runs. A Windows program
# under Wine cannot remove a Linux interface, so this script does it when the test asks: the test
# creates the file "remove" in the folder named by PV_NETCTL; the veth pair "pvchurn0" is deleted and
# the file "removed" answers. The pair's far end lives in a namespace of its own.
# Usage: interface_changes.sh <e2e_tests.exe> [gtest arguments]. Exit 77 (skipped) without root.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exe="$1"
shift
if [[ $(id -u) -ne 0 ]] || ! command -v ip >/dev/null; then
  echo "skipped: adding and removing interfaces needs root and iproute2"
  exit 77
fi
near=pvchurn0
far=pvchurn1
netns=pulsivo-churn
ctl="$(mktemp -d /tmp/pulsivo-netctl.XXXXXX)"
watcher=
cleanup() {
  [[ -n "$watcher" ]] && kill "$watcher" 2>/dev/null
  ip link del "$near" 2>/dev/null
  ip netns del "$netns" 2>/dev/null
  rm -rf "$ctl"
}
trap cleanup EXIT
ip link del "$near" 2>/dev/null
ip netns del "$netns" 2>/dev/null
if ! { ip netns add "$netns" && ip link add "$near" type veth peer name "$far" &&
       ip link set "$far" netns "$netns" && ip link set "$near" up; }; then
  echo "skipped: cannot create the veth pair"
  exit 77
fi
(
  while :; do
    if [[ -e "$ctl/remove" ]]; then
      ip link del "$near" 2>/dev/null
      rm -f "$ctl/remove"
      touch "$ctl/removed"
    fi
    sleep 0.2
  done
) &
watcher=$!
PV_NETCTL="$ctl" PV_CHURN_INTERFACE="$near" bash "$here/../../cmake/wine-run.sh" "$exe" \
  --gtest_filter='InterfaceChanges.*' --gtest_color=no "$@"
