#pragma once
// The reader of rtnetlink route messages, for one question: which links a default route (IPv4
// 0.0.0.0/0 or IPv6 ::/0, in any routing table) goes out through. It reads the kernel's answer to an
// RTM_GETROUTE dump one datagram at a time, and tells whether a notification datagram may change the
// answer. It takes outside input: every length is checked before it is read; a malformed route
// message is skipped, and a datagram whose framing is broken ends the dump as failed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "platform/linux/link_dump.h"

namespace pv::linuxnet {

// The families of the default routes that go out through one link.
struct TLinkInternet {
    bool Ipv4 = false;
    bool Ipv6 = false;
    friend bool operator==(const TLinkInternet&, const TLinkInternet&) = default;
};

// Link index -> the families of its default routes.
using TDefaultRouteLinks = std::map<std::int32_t, TLinkInternet>;

// Adds the links of one RTM_NEWROUTE payload (rtmsg and its attributes) to `links` when it is a
// unicast default route of IPv4 or IPv6: its RTA_OIF, and every nexthop of RTA_MULTIPATH. False
// when the message is malformed; `links` is then unchanged.
bool ReadDefaultRoute(std::span<const std::uint8_t> payload, TDefaultRouteLinks& links);

class TRouteDumpParser {
public:
    explicit TRouteDumpParser(std::uint32_t sequence = 0) { Reset(sequence); }

    // Starts over for the dump of this sequence number; replies to another are ignored.
    void Reset(std::uint32_t sequence);
    // Reads one datagram. Once the dump is Done or Failed, later datagrams change nothing.
    TDumpState Feed(std::span<const std::uint8_t> datagram);

    TDumpState State() const { return Progress_.State(); }
    const TDefaultRouteLinks& Links() const { return Links_; }
    // See TDumpProgress: the kernel's errno, the interrupted mark, the route messages skipped.
    int Error() const { return Progress_.Error(); }
    bool Interrupted() const { return Progress_.Interrupted(); }
    std::size_t Skipped() const { return Progress_.Skipped(); }

private:
    TDumpProgress Progress_;
    TDefaultRouteLinks Links_;
};

// Whether a datagram of the route and link notification groups may change which links have a
// default route: a default route added or removed, a link changed or removed (the kernel drops a
// link's IPv4 routes without a message), an overrun, or anything it cannot read.
bool NotificationMayChangeDefaultRoutes(std::span<const std::uint8_t> datagram);

}  // namespace pv::linuxnet
