#!/usr/bin/env bash
# Records the link dumps under tests/linux/dumps again (as root): this machine's interfaces, and a
# namespace of our own with loopback, a veth with an alias and some traffic, a veth whose far end is
# down, and a bridge. Far ends live in a second namespace of ours; both are deleted at the end.
#   tests/linux/record_dumps.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory holding bin/record_link_dump}
here=$(cd "$(dirname "$0")" && pwd)
record=$build/bin/record_link_dump
ns=pvnl-rec
peer=pvnl-recp
cleanup() { ip netns del "$ns" 2>/dev/null || true; ip netns del "$peer" 2>/dev/null || true; }
trap cleanup EXIT
cleanup
ip netns add "$ns"
ip netns add "$peer"
for i in 0 1; do
  ip -n "$ns" link add "pvnlr$i" type veth peer name "pvnlr${i}p" netns "$peer"
done
ip -n "$ns" link set lo up
ip -n "$ns" link set pvnlr0 alias "Recorded uplink"
ip -n "$ns" link set pvnlr0 up
ip -n "$peer" link set pvnlr0p up
ip -n "$ns" link set pvnlr1 up  # its far end stays down: no carrier
ip -n "$ns" link add pvnlbr0 type bridge
ip -n "$ns" link set pvnlbr0 up
sleep 3  # IPv6 neighbour discovery sends a few frames over the pair
ip netns exec "$ns" "$record" "namespace with loopback, a veth with an alias and traffic, a veth without carrier, a bridge (kernel $(uname -r))" \
  > "$here/dumps/namespace_veth_bridge.hex"
"$record" "this machine's interfaces: loopback, ifb, a virtio Ethernet adapter, veths (kernel $(uname -r))" > "$here/dumps/machine.hex"
