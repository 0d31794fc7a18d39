/*
 * Assembles netlink datagrams as byte vectors, using host byte order and the kernel's struct
 * layouts. They are built from the inside out: an attribute helper wraps a payload in an nlattr
 * header, Concat joins attributes, LinkMessage puts an ifinfomsg in front, and Message adds the
 * nlmsghdr. DoneMessage and ErrorMessage end a dump. Each step pads to 4 bytes, so pieces can be
 * joined without realigning them.
 */
#pragma once
// Builds netlink datagrams byte by byte, as the kernel lays them out, for crafted link dumps.
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace pv::linuxnet::test {

using TBytes = std::vector<std::uint8_t>;

inline void Append(TBytes& out, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

inline void Pad4(TBytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// One attribute: header, payload, padding to 4 bytes.
inline TBytes Attribute(std::uint16_t type, const TBytes& payload) {
    TBytes out;
    // nla_len counts the header and payload but not the padding: "eth0" with its terminator gives
    // 4 + 5 = 9, and three zero bytes then make the attribute 12 bytes long.
    const nlattr header{static_cast<std::uint16_t>(NLA_HDRLEN + payload.size()), type};
    Append(out, &header, sizeof header);
    out.insert(out.end(), payload.begin(), payload.end());
    Pad4(out);
    return out;
}

inline TBytes TextAttribute(std::uint16_t type, std::string_view text) {
    TBytes payload(text.begin(), text.end());
    payload.push_back(0);
    return Attribute(type, payload);
}

// A one-byte payload gives nla_len 5, padded to 8 bytes.
inline TBytes ByteAttribute(std::uint16_t type, std::uint8_t value) { return Attribute(type, {value}); }

inline TBytes Stats64Attribute(std::uint64_t rxPackets, std::uint64_t txPackets, std::uint64_t rxBytes, std::uint64_t txBytes,
                               std::uint64_t multicast = 0) {
    // Zero-initialised, so every counter not passed in, such as errors and drops, reads 0.
    rtnl_link_stats64 stats{};
    stats.rx_packets = rxPackets;
    stats.tx_packets = txPackets;
    stats.rx_bytes = rxBytes;
    stats.tx_bytes = txBytes;
    stats.multicast = multicast;
    TBytes payload;
    Append(payload, &stats, sizeof stats);
    return Attribute(IFLA_STATS64, payload);
}

inline TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One netlink message of `type` with `payload`, padded to 4 bytes.
inline TBytes Message(std::uint16_t type, const TBytes& payload, std::uint32_t sequence = 1,
                      std::uint16_t flags = NLM_F_MULTI) {
    TBytes out;
    // nlmsg_len is the 16-byte header plus the payload before padding; the port id is 0.
    const nlmsghdr header{static_cast<std::uint32_t>(NLMSG_HDRLEN + payload.size()), type, flags, sequence, 0};
    Append(out, &header, sizeof header);
    out.insert(out.end(), payload.begin(), payload.end());
    Pad4(out);
    return out;
}

// An RTM_NEWLINK message: ifinfomsg, then the attributes.
inline TBytes LinkMessage(std::int32_t index, std::uint32_t flags, const TBytes& attributes,
                          std::uint16_t hardwareType = ARPHRD_ETHER, std::uint32_t sequence = 1) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_type = hardwareType;
    info.ifi_index = index;
    info.ifi_flags = flags;
    TBytes payload;
    Append(payload, &info, sizeof info);
    payload.insert(payload.end(), attributes.begin(), attributes.end());
    return Message(RTM_NEWLINK, payload, sequence);
}

inline TBytes DoneMessage(std::uint32_t sequence = 1) {
    const std::int32_t zero = 0;
    TBytes payload;
    Append(payload, &zero, sizeof zero);
    return Message(NLMSG_DONE, payload, sequence);
}

inline TBytes ErrorMessage(std::int32_t error, std::uint32_t sequence = 1) {
    nlmsgerr e{};
    e.error = error;
    TBytes payload;
    Append(payload, &e, sizeof e);
    // Flags are 0 here, unlike the other messages, and the request header embedded in nlmsgerr
    // stays zeroed.
    return Message(NLMSG_ERROR, payload, sequence, 0);
}

// A plain, well-formed link: name, operational state, carrier and counters.
inline TBytes SimpleLink(std::int32_t index, std::string_view name, std::uint64_t rxBytes = 0, std::uint64_t txBytes = 0) {
    // Packets are fixed at 1 received and 2 sent; only the byte counters vary.
    return LinkMessage(index, IFF_UP | IFF_LOWER_UP | IFF_RUNNING,
                       Concat({TextAttribute(IFLA_IFNAME, name), ByteAttribute(IFLA_OPERSTATE, IF_OPER_UP),
                               ByteAttribute(IFLA_CARRIER, 1), Stats64Attribute(1, 2, rxBytes, txBytes)}));
}

}  // namespace pv::linuxnet::test
