#include "platform/linux/route_dump.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "platform/linux/netlink_framing.h"

namespace pv::linuxnet {

namespace {

using netlink::ReadAt;

constexpr std::size_t kRouteHeaderSize = sizeof(rtmsg);
constexpr std::size_t kNexthopHeaderSize = sizeof(rtnexthop);
// A nexthop the kernel does not send through: its link is down or it was declared dead.
constexpr std::uint32_t kUnusableNexthop = RTNH_F_DEAD | RTNH_F_LINKDOWN;

// The output links of a multipath attribute's nexthops; false when its framing is broken.
bool ReadNexthops(std::span<const std::uint8_t> bytes, std::vector<std::int32_t>& links) {
    std::size_t offset = 0;
    while (bytes.size() - offset >= kNexthopHeaderSize) {
        const auto length = ReadAt<std::uint16_t>(bytes, offset + offsetof(rtnexthop, rtnh_len));
        if (length < kNexthopHeaderSize || length > bytes.size() - offset) return false;
        const auto flags = ReadAt<std::uint8_t>(bytes, offset + offsetof(rtnexthop, rtnh_flags));
        const auto link = ReadAt<std::int32_t>(bytes, offset + offsetof(rtnexthop, rtnh_ifindex));
        if ((flags & kUnusableNexthop) == 0 && link > 0) links.push_back(link);
        offset += netlink::Align4(length);
        if (offset > bytes.size()) break;  // the last nexthop's padding may be left out
    }
    return offset >= bytes.size();
}

// The rtmsg fields that make a route a default route of its family, or not.
struct TRouteHeader {
    std::uint8_t Family = 0;
    std::uint8_t DestinationLength = 0;
    std::uint8_t Type = 0;
    std::uint32_t Flags = 0;
};

TRouteHeader ReadRouteHeader(std::span<const std::uint8_t> payload) {
    TRouteHeader header;
    header.Family = ReadAt<std::uint8_t>(payload, offsetof(rtmsg, rtm_family));
    header.DestinationLength = ReadAt<std::uint8_t>(payload, offsetof(rtmsg, rtm_dst_len));
    header.Type = ReadAt<std::uint8_t>(payload, offsetof(rtmsg, rtm_type));
    header.Flags = ReadAt<std::uint32_t>(payload, offsetof(rtmsg, rtm_flags));
    return header;
}

bool IsDefaultRoute(const TRouteHeader& header) {
    return (header.Family == AF_INET || header.Family == AF_INET6) && header.DestinationLength == 0 &&
           header.Type == RTN_UNICAST && (header.Flags & RTM_F_CLONED) == 0;
}

// A wireless driver's event (a scan's end, an association's news) comes as a link message that
// carries IFLA_WIRELESS: the link itself did not change. A message that cannot be read is none.
bool IsWirelessEvent(std::span<const std::uint8_t> payload) {
    if (payload.size() < sizeof(ifinfomsg)) return false;
    bool wireless = false;
    const bool framed = netlink::ForEachAttribute(payload.subspan(netlink::Align4(sizeof(ifinfomsg))),
                                                  [&](std::uint16_t type, std::span<const std::uint8_t>) {
                                                      wireless = wireless || type == IFLA_WIRELESS;
                                                  });
    return framed && wireless;
}

}  // namespace

bool ReadDefaultRoute(std::span<const std::uint8_t> payload, TDefaultRouteLinks& links) {
    if (payload.size() < kRouteHeaderSize) return false;
    const TRouteHeader header = ReadRouteHeader(payload);
    const bool isDefault = IsDefaultRoute(header);
    // Only a default route's links are kept (few routes are); every route's lengths are checked.
    std::vector<std::int32_t> through;
    bool valid = true;
    const bool framed = netlink::ForEachAttribute(
        payload.subspan(netlink::Align4(kRouteHeaderSize)), [&](std::uint16_t type, std::span<const std::uint8_t> p) {
            if (type == RTA_OIF) {
                if (p.size() < sizeof(std::int32_t)) {
                    valid = false;
                    return;
                }
                const auto link = ReadAt<std::int32_t>(p, 0);
                if (isDefault && link > 0 && (header.Flags & kUnusableNexthop) == 0) through.push_back(link);
            } else if (type == RTA_MULTIPATH) {
                std::vector<std::int32_t> nexthops;
                valid = valid && ReadNexthops(p, isDefault ? through : nexthops);
            }
        });
    if (!framed || !valid) return false;
    for (const std::int32_t link : through) {
        TLinkInternet& internet = links[link];
        (header.Family == AF_INET ? internet.Ipv4 : internet.Ipv6) = true;
    }
    return true;
}

void TRouteDumpParser::Reset(std::uint32_t sequence) {
    Progress_.Reset(sequence);
    Links_.clear();
}

TDumpState TRouteDumpParser::Feed(std::span<const std::uint8_t> datagram) {
    return Progress_.Feed(datagram, [this](std::uint16_t type, std::span<const std::uint8_t> payload) {
        // Other kinds say nothing of routes.
        return type != RTM_NEWROUTE || ReadDefaultRoute(payload, Links_);
    });
}

bool NotificationMayChangeDefaultRoutes(std::span<const std::uint8_t> datagram) {
    bool matters = false;
    const bool framed = netlink::ForEachMessage(datagram, [&](const netlink::TMessage& message) {
        switch (message.Type) {
        case RTM_NEWLINK:
            matters = !IsWirelessEvent(message.Payload);
            break;
        case RTM_DELLINK:
        case NLMSG_OVERRUN:
        case NLMSG_ERROR:
            matters = true;
            break;
        case RTM_NEWROUTE:
        case RTM_DELROUTE: {
            // A route that cannot be read may be a default one.
            TDefaultRouteLinks links;
            matters = message.Payload.size() < kRouteHeaderSize || !ReadDefaultRoute(message.Payload, links) ||
                      IsDefaultRoute(ReadRouteHeader(message.Payload));
            break;
        }
        default:
            break;
        }
        return !matters;
    });
    return matters || !framed;
}

}  // namespace pv::linuxnet
