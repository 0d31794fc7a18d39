/*
 * Builds rtnetlink route messages on top of the netlink helpers. RoutePayload puts an rtmsg in
 * front of the attributes, RouteMessage wraps that payload in a netlink header, and DefaultRoute
 * fills in both for the common case. The defaults describe an IPv4 unicast route in the main
 * table.
 */
#pragma once
// Builds rtnetlink route messages as the kernel lays them out, for crafted route dumps and
// notifications.
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstdint>
#include <initializer_list>

#include "linux/netlink_builder.h"

namespace pv::linuxnet::test {

inline TBytes U32Attribute(std::uint16_t type, std::uint32_t value) {
    // Four bytes in host order give nla_len 8 and need no padding.
    TBytes payload;
    Append(payload, &value, sizeof value);
    return Attribute(type, payload);
}

struct TNexthop {
    std::int32_t Link = 0;
    std::uint8_t Flags = 0;
};

// RTA_MULTIPATH with one rtnexthop per entry (no attributes of their own).
inline TBytes MultipathAttribute(std::initializer_list<TNexthop> nexthops) {
    TBytes payload;
    for (const TNexthop& n : nexthops) {
        rtnexthop hop{};
        // rtnh_len covers only the 8-byte rtnexthop because no nested attributes follow it, so
        // each next hop starts right after the one before.
        hop.rtnh_len = sizeof hop;
        hop.rtnh_flags = n.Flags;
        hop.rtnh_ifindex = n.Link;
        Append(payload, &hop, sizeof hop);
    }
    return Attribute(RTA_MULTIPATH, payload);
}

struct TRouteFields {
    std::uint8_t Family = AF_INET;
    std::uint8_t DestinationLength = 0;
    std::uint8_t Type = RTN_UNICAST;
    std::uint8_t Table = RT_TABLE_MAIN;
    std::uint32_t Flags = 0;
};

inline TBytes RoutePayload(const TRouteFields& fields, const TBytes& attributes) {
    rtmsg route{};
    route.rtm_family = fields.Family;
    route.rtm_dst_len = fields.DestinationLength;
    route.rtm_type = fields.Type;
    route.rtm_table = fields.Table;
    route.rtm_flags = fields.Flags;
    // Protocol and scope are the same in every message built here.
    route.rtm_protocol = RTPROT_BOOT;
    route.rtm_scope = RT_SCOPE_UNIVERSE;
    TBytes payload;
    Append(payload, &route, sizeof route);
    payload.insert(payload.end(), attributes.begin(), attributes.end());
    return payload;
}

inline TBytes RouteMessage(const TRouteFields& fields, const TBytes& attributes, std::uint32_t sequence = 1,
                           std::uint16_t type = RTM_NEWROUTE) {
    return Message(type, RoutePayload(fields, attributes), sequence);
}

// A default route of `family` out through `link`.
inline TBytes DefaultRoute(std::uint8_t family, std::int32_t link, std::uint32_t sequence = 1,
                           std::uint16_t type = RTM_NEWROUTE) {
    // The destination length stays 0, which makes this a default route; passing RTM_DELROUTE as
    // the type gives its removal.
    return RouteMessage({.Family = family}, U32Attribute(RTA_OIF, static_cast<std::uint32_t>(link)), sequence, type);
}

}  // namespace pv::linuxnet::test
