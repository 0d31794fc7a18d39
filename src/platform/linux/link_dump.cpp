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

constexpr std::size_t kHeaderSize = sizeof(nlmsghdr);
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
    std::size_t n = 0;
    while (n < payload.size() && payload[n] != 0) ++n;
    if (n > limit) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(payload.data()), n);
}

// The counters of rtnl_link_stats64 or of its 32-bit forerunner rtnl_link_stats.
template <typename KernelStats, typename Counter> TLinkStats ReadStats(std::span<const std::uint8_t> p) {
    TLinkStats s;
    s.RxPackets = ReadAt<Counter>(p, offsetof(KernelStats, rx_packets));
    s.TxPackets = ReadAt<Counter>(p, offsetof(KernelStats, tx_packets));
    s.RxBytes = ReadAt<Counter>(p, offsetof(KernelStats, rx_bytes));
    s.TxBytes = ReadAt<Counter>(p, offsetof(KernelStats, tx_bytes));
    s.Multicast = ReadAt<Counter>(p, offsetof(KernelStats, multicast));
    return s;
}

static_assert(offsetof(rtnl_link_stats64, multicast) + sizeof(std::uint64_t) == kStats64Bytes);
static_assert(offsetof(rtnl_link_stats, multicast) + sizeof(std::uint32_t) == kStats32Bytes);

}  // namespace

bool IsValidInterfaceName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == ':' || c == ' ' || (c >= '\t' && c <= '\r')) return false;
    return true;
}

bool ParseLinkMessage(std::span<const std::uint8_t> payload, TLinkRecord& link) {
    if (payload.size() < sizeof(ifinfomsg)) return false;
    link = TLinkRecord{};
    link.HardwareType = ReadAt<std::uint16_t>(payload, offsetof(ifinfomsg, ifi_type));
    link.Index = ReadAt<std::int32_t>(payload, offsetof(ifinfomsg, ifi_index));
    link.Flags = ReadAt<std::uint32_t>(payload, offsetof(ifinfomsg, ifi_flags));
    link.OperState = IF_OPER_UNKNOWN;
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
    if (!link.Stats && stats32) link.Stats = stats32;
    return framed && nestedValid && nameValid;
}

void TLinkDumpParser::Reset(std::uint32_t sequence) {
    Sequence_ = sequence;
    State_ = TDumpState::More;
    Links_.clear();
    Error_ = 0;
    Interrupted_ = false;
    Skipped_ = 0;
}

void TLinkDumpParser::Fail(int error) {
    State_ = TDumpState::Failed;
    Error_ = error;
}

TDumpState TLinkDumpParser::Feed(std::span<const std::uint8_t> datagram) {
    std::size_t offset = 0;
    while (State_ == TDumpState::More && datagram.size() - offset >= kHeaderSize) {
        const auto length = ReadAt<std::uint32_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_len));
        if (length < kHeaderSize || length > datagram.size() - offset) {
            // Where the next message begins is unknown: whatever follows cannot be read.
            Fail(EBADMSG);
            break;
        }
        const auto type = ReadAt<std::uint16_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_type));
        const auto flags = ReadAt<std::uint16_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_flags));
        const auto sequence = ReadAt<std::uint32_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_seq));
        // A reply to an earlier request (one that timed out) is not part of this dump.
        if (sequence == Sequence_) ReadMessage(type, flags, datagram.subspan(offset + kHeaderSize, length - kHeaderSize));
        offset += Align4(length);
        if (offset > datagram.size()) break;  // the last message's padding may be left out
    }
    // Bytes too few for a header after the last message: no kernel sends them.
    if (State_ == TDumpState::More && offset < datagram.size() && datagram.size() - offset < kHeaderSize) Fail(EBADMSG);
    return State_;
}

void TLinkDumpParser::ReadMessage(std::uint16_t type, std::uint16_t flags, std::span<const std::uint8_t> payload) {
    if ((flags & NLM_F_DUMP_INTR) != 0) Interrupted_ = true;
    switch (type) {
    case NLMSG_DONE:
        State_ = TDumpState::Done;
        break;
    case NLMSG_ERROR: {
        if (payload.size() < sizeof(std::int32_t)) {
            Fail(EBADMSG);
            break;
        }
        const auto error = ReadAt<std::int32_t>(payload, 0);
        // 0 is an acknowledgement; a positive or absurd value is no errno the kernel sends.
        if (error == 0) break;
        Fail(error < 0 && error > -4096 ? -error : EBADMSG);
        break;
    }
    case NLMSG_OVERRUN:
        Fail(ENOBUFS);
        break;
    case RTM_NEWLINK: {
        TLinkRecord link;
        if (ParseLinkMessage(payload, link))
            Links_.push_back(std::move(link));
        else
            ++Skipped_;
        break;
    }
    default:
        break;  // NLMSG_NOOP and messages of other kinds carry nothing for the table
    }
}

}  // namespace pv::linuxnet
