/*
 * Turns the replies to an rtnetlink link dump into link records. TLinkDumpParser feeds each
 * datagram to its TDumpProgress, which hands each message to a callback. RTM_NEWLINK payloads go
 * through ParseLinkMessage, which reads the fixed ifinfomsg header and then walks the attributes,
 * keeping only those the table uses. Strings, counters and addresses are size-checked before they
 * are copied. Reset clears the records of the last dump before a new one.
 */
#include "platform/linux/link_dump.h"

#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/netlink_framing.h"

namespace pv::linuxnet {

namespace {

constexpr std::size_t kMaxNameBytes = IFNAMSIZ - 1;
constexpr std::size_t kMaxAliasBytes = IFALIASZ - 1;
constexpr std::size_t kMaxKindBytes = 64;
constexpr std::size_t kMaxHardwareAddressBytes = 32;  // MAX_ADDR_LEN
// rtnl_link_stats64 up to its multicast counter: every kernel that sends the attribute sends these.
constexpr std::size_t kStats64Bytes = 9 * sizeof(std::uint64_t);
// rtnl_link_stats (32-bit counters) up to its multicast counter, for kernels without IFLA_STATS64.
constexpr std::size_t kStats32Bytes = 9 * sizeof(std::uint32_t);

using netlink::Align4;
using netlink::ForEachAttribute;
using netlink::ReadAt;

// The text of a string attribute: up to its first NUL, at most `limit` bytes; nullopt when longer.
std::optional<std::string> ReadText(std::span<const std::uint8_t> payload, std::size_t limit) {
    // Counts bytes up to the first NUL or the end of the payload. For example, "eth0" followed by
    // a NUL gives n = 4 and passes a limit of 15, while 16 name bytes without a NUL give n = 16
    // and nullopt.
    std::size_t n = 0;
    while (n < payload.size() && payload[n] != 0) ++n;
    if (n > limit) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(payload.data()), n);
}

// The counters of rtnl_link_stats64 or of its 32-bit forerunner rtnl_link_stats.
template <typename KernelStats, typename Counter> TLinkStats ReadStats(std::span<const std::uint8_t> p) {
    TLinkStats s;
    // Each field is read at the kernel struct's own offset with that struct's counter width, then
    // widened to 64 bits. The caller has already checked that the payload reaches the multicast
    // field.
    s.RxPackets = ReadAt<Counter>(p, offsetof(KernelStats, rx_packets));
    s.TxPackets = ReadAt<Counter>(p, offsetof(KernelStats, tx_packets));
    s.RxBytes = ReadAt<Counter>(p, offsetof(KernelStats, rx_bytes));
    s.TxBytes = ReadAt<Counter>(p, offsetof(KernelStats, tx_bytes));
    s.Multicast = ReadAt<Counter>(p, offsetof(KernelStats, multicast));
    return s;
}

// These tie the size constants to the kernel headers, so the length checks always cover every
// field ReadStats reads.
static_assert(offsetof(rtnl_link_stats64, multicast) + sizeof(std::uint64_t) == kStats64Bytes);
static_assert(offsetof(rtnl_link_stats, multicast) + sizeof(std::uint32_t) == kStats32Bytes);

}  // namespace

bool IsValidInterfaceName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
    // The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
    // carriage return.
    for (const char c : name)
        if (c == '/' || c == ':' || c == ' ' || (c >= '\t' && c <= '\r')) return false;
    return true;
}

bool ParseLinkMessage(std::span<const std::uint8_t> payload, TLinkRecord& link) {
    if (payload.size() < sizeof(ifinfomsg)) return false;
    // The record is cleared only after the size check. OperState starts as unknown, so a message
    // without IFLA_OPERSTATE reads as unknown rather than zero.
    link = TLinkRecord{};
    link.HardwareType = ReadAt<std::uint16_t>(payload, offsetof(ifinfomsg, ifi_type));
    link.Index = ReadAt<std::int32_t>(payload, offsetof(ifinfomsg, ifi_index));
    link.Flags = ReadAt<std::uint32_t>(payload, offsetof(ifinfomsg, ifi_flags));
    link.OperState = IF_OPER_UNKNOWN;
    // Stays false until an IFLA_IFNAME attribute is seen, so a message without a name fails. A
    // later name attribute overrides an earlier one.
    bool nameValid = false;
    bool nestedValid = true;
    std::optional<TLinkStats> stats32;
    const bool framed =
        ForEachAttribute(payload.subspan(Align4(sizeof(ifinfomsg))), [&](std::uint16_t type, std::span<const std::uint8_t> p) {
            switch (type) {
            case IFLA_IFNAME:
                if (const auto name = ReadText(p, kMaxNameBytes)) {
                    link.Name = *name;
                    nameValid = IsValidInterfaceName(link.Name);
                } else {
                    nameValid = false;
                }
                break;
            case IFLA_IFALIAS:
                // An alias is a label only: one that is too long is left out, the link stays.
                link.Alias = ReadText(p, kMaxAliasBytes).value_or(std::string());
                break;
            case IFLA_OPERSTATE:
                if (!p.empty()) link.OperState = p[0];
                break;
            case IFLA_CARRIER:
                if (!p.empty()) link.Carrier = p[0] != 0;
                break;
            case IFLA_STATS64:
                // Counters too short to hold the fields read are left out as if absent.
                if (p.size() >= kStats64Bytes) link.Stats = ReadStats<rtnl_link_stats64, std::uint64_t>(p);
                break;
            case IFLA_STATS:
                if (p.size() >= kStats32Bytes) stats32 = ReadStats<rtnl_link_stats, std::uint32_t>(p);
                break;
            case IFLA_PERM_ADDRESS:
                if (!p.empty() && p.size() <= kMaxHardwareAddressBytes) link.PermanentAddress.assign(p.begin(), p.end());
                break;
            case IFLA_LINKINFO:
                nestedValid = nestedValid && ForEachAttribute(p, [&](std::uint16_t infoType, std::span<const std::uint8_t> info) {
                                  if (infoType == IFLA_INFO_KIND) link.Kind = ReadText(info, kMaxKindBytes).value_or(std::string());
                              });
                break;
            default:
                break;
            }
        });
    // The 64-bit counters win whenever both attributes came, in either order; the 32-bit ones are
    // only a fallback.
    if (!link.Stats && stats32) link.Stats = stats32;
    return framed && nestedValid && nameValid;
}

void TLinkDumpParser::Reset(std::uint32_t sequence) {
    Progress_.Reset(sequence);
    Links_.clear();
}

TDumpState TLinkDumpParser::Feed(std::span<const std::uint8_t> datagram) {
    return Progress_.Feed(datagram, [this](std::uint16_t type, std::span<const std::uint8_t> payload) {
        // Returning true lets the dump go on. False reports this message to Progress_ as
        // malformed, and nothing is appended for it.
        if (type != RTM_NEWLINK) return true;  // other kinds carry nothing for the table
        TLinkRecord link;
        if (!ParseLinkMessage(payload, link)) return false;
        Links_.push_back(std::move(link));
        return true;
    });
}

}  // namespace pv::linuxnet
