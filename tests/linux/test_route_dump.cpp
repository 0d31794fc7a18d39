// The route reader on crafted dumps and notifications: which links default routes go out through,
// and what it does with messages that are broken.
#include <gtest/gtest.h>

#include <linux/rtnetlink.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "linux/route_builder.h"
#include "platform/linux/route_dump.h"

namespace pv::linuxnet {
namespace {

using test::Attribute;
using test::Concat;
using test::DefaultRoute;
using test::DoneMessage;
using test::ErrorMessage;
using test::Message;
using test::MultipathAttribute;
using test::RouteMessage;
using test::TBytes;
using test::U32Attribute;

// Expected reach of a link: the first flag marks an IPv4 default route out through it and the
// second an IPv6 one, as the cases below pair them with AF_INET and AF_INET6 routes.
constexpr TLinkInternet kV4{true, false};
constexpr TLinkInternet kV6{false, true};
constexpr TLinkInternet kBoth{true, true};
// A sequence number no parser below is built with, so messages carrying it answer some other
// request; the parsers under test are built for sequence 1 and must ignore them, even the Done
// message.
constexpr std::uint32_t kOtherSequence = 7;

// RTA_OIF attribute naming the outgoing link; a negative index is cast to its unsigned form, so -3
// goes out as 4294967293, which InvalidLinkIndexLeftOut expects to be dropped just like 0.
TBytes OutThrough(std::int32_t link) { return U32Attribute(RTA_OIF, static_cast<std::uint32_t>(link)); }

// One crafted dump: Datagrams are fed in order, then the parser's state, links, count of skipped
// route messages and error are compared; Skipped and Error default to 0 for dumps with nothing
// broken.
struct TDumpCase {
    std::string Name;
    std::vector<TBytes> Datagrams;
    TDumpState State;
    TDefaultRouteLinks Links;
    std::size_t Skipped = 0;
    // A positive errno: a kernel error message carrying -EPERM is expected as EPERM, while an
    // out-of-range code such as -70000, a short error body or broken framing gives EBADMSG, and an
    // overrun gives ENOBUFS.
    int Error = 0;
    friend void PrintTo(const TDumpCase& c, std::ostream* out) { *out << c.Name; }
};

std::vector<TDumpCase> DumpCases() {
    // The Done message ends the dump for the parser's sequence 1, and goodV4, an IPv4 default
    // route out through link 2, is the route that must survive next to each broken message.
    const TBytes done = DoneMessage();
    const TBytes goodV4 = DefaultRoute(AF_INET, 2);
    // A failed dump keeps the links read before the failure, so MessagePastDatagramFails still
    // expects link 2, while LengthBelowHeaderFails stops before goodV4 and expects none; nothing
    // fed after Done counts, as NothingAfterTheEndIsRead shows.
    return {
        {"Ipv4Default", {Concat({goodV4, done})}, TDumpState::Done, {{2, kV4}}},
        {"Ipv6Default", {Concat({DefaultRoute(AF_INET6, 3), done})}, TDumpState::Done, {{3, kV6}}},
        {"BothFamiliesOnOneLink", {Concat({goodV4, DefaultRoute(AF_INET6, 2), done})}, TDumpState::Done, {{2, kBoth}}},
        {"NonDefaultRoutesLeftOut",
         {Concat({RouteMessage({.DestinationLength = 8}, OutThrough(2)),
                  RouteMessage({.Family = AF_INET6, .DestinationLength = 64}, OutThrough(3)), done})},
         TDumpState::Done,
         {}},
        {"DefaultInAnyTable",
         {Concat({RouteMessage({.Table = RT_TABLE_UNSPEC}, Concat({U32Attribute(RTA_TABLE, 1000), OutThrough(4)})),
                  RouteMessage({.Family = AF_INET6, .Table = 100}, OutThrough(5)), done})},
         TDumpState::Done,
         {{4, kV4}, {5, kV6}}},
        {"MultipathNexthops",
         {Concat({RouteMessage({}, MultipathAttribute({{5, 0}, {6, 0}})), done})},
         TDumpState::Done,
         {{5, kV4}, {6, kV4}}},
        {"DeadAndLinkDownNexthopsLeftOut",
         {Concat({RouteMessage({.Family = AF_INET6}, MultipathAttribute({{5, RTNH_F_DEAD}, {6, RTNH_F_LINKDOWN}, {7, 0}})),
                  RouteMessage({.Flags = RTNH_F_LINKDOWN}, OutThrough(8)), done})},
         TDumpState::Done,
         {{7, kV6}}},
        {"NoUnicastNoRoute",
         {Concat({RouteMessage({.Type = RTN_BLACKHOLE}, {}), RouteMessage({.Family = AF_INET6, .Type = RTN_UNREACHABLE}, OutThrough(1)),
                  RouteMessage({.Type = RTN_LOCAL}, OutThrough(1)), done})},
         TDumpState::Done,
         {}},
        {"OtherFamiliesAndClonedRoutesLeftOut",
         {Concat({RouteMessage({.Family = RTNL_FAMILY_IPMR}, OutThrough(2)), RouteMessage({.Family = AF_MPLS}, OutThrough(3)),
                  RouteMessage({.Flags = RTM_F_CLONED}, OutThrough(4)), done})},
         TDumpState::Done,
         {}},
        {"InvalidLinkIndexLeftOut", {Concat({DefaultRoute(AF_INET, 0), DefaultRoute(AF_INET, -3), done})}, TDumpState::Done, {}},
        {"SplitOverDatagrams", {goodV4, Concat({DefaultRoute(AF_INET6, 9), done})}, TDumpState::Done, {{2, kV4}, {9, kV6}}},
        {"OtherRequestsRepliesIgnored",
         {Concat({DefaultRoute(AF_INET, 4, kOtherSequence), DoneMessage(kOtherSequence), goodV4, done})},
         TDumpState::Done,
         {{2, kV4}}},
        {"NoDoneYet", {goodV4}, TDumpState::More, {{2, kV4}}},
        // Broken route messages are skipped; the routes around them stay.
        {"ShortHeaderSkipped", {Concat({Message(RTM_NEWROUTE, TBytes(5, 0)), goodV4, done})}, TDumpState::Done, {{2, kV4}}, 1},
        {"ShortLinkAttributeSkipped",
         {Concat({RouteMessage({}, Attribute(RTA_OIF, {1, 0})), goodV4, done})},
         TDumpState::Done,
         {{2, kV4}},
         1},
        {"AttributePastItsMessageSkipped",
         {Concat({RouteMessage({}, Concat({OutThrough(3), TBytes{200, 0, RTA_OIF, 0}})), goodV4, done})},
         TDumpState::Done,
         {{2, kV4}},
         1},
        {"NexthopPastItsAttributeSkipped",
         {Concat({RouteMessage({}, Attribute(RTA_MULTIPATH, {40, 0, 0, 0, 3, 0, 0, 0})), goodV4, done})},
         TDumpState::Done,
         {{2, kV4}},
         1},
        {"NexthopBelowItsHeaderSkipped",
         {Concat({RouteMessage({}, Attribute(RTA_MULTIPATH, {4, 0, 0, 0, 3, 0, 0, 0})), goodV4, done})},
         TDumpState::Done,
         {{2, kV4}},
         1},
        // The framing or the kernel's answer ends the dump: its routes are no table.
        {"MessagePastDatagramFails", {Concat({goodV4, TBytes{64, 0, 0, 0, RTM_NEWROUTE, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}})}, TDumpState::Failed, {{2, kV4}}, 0, EBADMSG},
        {"LengthBelowHeaderFails", {Concat({TBytes{4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, goodV4})}, TDumpState::Failed, {}, 0, EBADMSG},
        {"TrailingBytesFail", {Concat({goodV4, TBytes{1, 2, 3}})}, TDumpState::Failed, {{2, kV4}}, 0, EBADMSG},
        {"KernelErrorFails", {Concat({goodV4, ErrorMessage(-EPERM)})}, TDumpState::Failed, {{2, kV4}}, 0, EPERM},
        {"AbsurdErrorFails", {ErrorMessage(-70000)}, TDumpState::Failed, {}, 0, EBADMSG},
        {"ShortErrorFails", {Message(NLMSG_ERROR, {1, 2})}, TDumpState::Failed, {}, 0, EBADMSG},
        {"OverrunFails", {Message(NLMSG_OVERRUN, {})}, TDumpState::Failed, {}, 0, ENOBUFS},
        {"AcknowledgementIsNoError", {Concat({ErrorMessage(0), goodV4, done})}, TDumpState::Done, {{2, kV4}}},
        {"NothingAfterTheEndIsRead", {done, goodV4}, TDumpState::Done, {}},
    };
}

class RouteDump : public testing::TestWithParam<TDumpCase> {};

// Each case gets a fresh parser for sequence 1, so no state carries from one case to the next, and
// all four observations are checked even when one differs.
TEST_P(RouteDump, FindsTheLinksOfDefaultRoutes) {
    const TDumpCase& c = GetParam();
    TRouteDumpParser parser(1);
    for (const TBytes& datagram : c.Datagrams) parser.Feed(datagram);
    EXPECT_EQ(parser.State(), c.State);
    EXPECT_EQ(parser.Links(), c.Links);
    EXPECT_EQ(parser.Skipped(), c.Skipped);
    EXPECT_EQ(parser.Error(), c.Error);
}

// Test names come from each case's Name, so those names must stay unique and made only of letters,
// digits and underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Crafted, RouteDump, testing::ValuesIn(DumpCases()),
                         [](const testing::TestParamInfo<TDumpCase>& info) { return info.param.Name; });

TEST(RouteDumpParser, ResetStartsANewDump) {
    TRouteDumpParser parser(1);
    // The 3-byte route body is counted as skipped, and the /8 route flagged NLM_F_DUMP_INTR marks
    // the dump interrupted even though it is no default route.
    parser.Feed(Concat({DefaultRoute(AF_INET, 2, 1, RTM_NEWROUTE), Message(RTM_NEWROUTE, TBytes(3, 0)),
                        Message(RTM_NEWROUTE, test::RoutePayload({.DestinationLength = 8}, OutThrough(5)), 1, NLM_F_MULTI | NLM_F_DUMP_INTR), DoneMessage()}));
    EXPECT_TRUE(parser.Interrupted());
    EXPECT_EQ(parser.Skipped(), 1u);
    parser.Reset(2);
    EXPECT_EQ(parser.State(), TDumpState::More);
    EXPECT_TRUE(parser.Links().empty());
    EXPECT_FALSE(parser.Interrupted());
    EXPECT_EQ(parser.Skipped(), 0u);
    // The route on link 2 still carries the old sequence 1 and is ignored after the reset; only
    // the sequence-2 IPv6 route on link 3 is kept, and DoneMessage(2) ends the new dump.
    parser.Feed(Concat({DefaultRoute(AF_INET, 2, 1), DefaultRoute(AF_INET6, 3, 2), DoneMessage(2)}));
    EXPECT_EQ(parser.State(), TDumpState::Done);
    EXPECT_EQ(parser.Links(), (TDefaultRouteLinks{{3, kV6}}));
}

// One notification datagram and whether NotificationMayChangeDefaultRoutes should answer that a
// fresh dump is needed; the function keeps no state between calls, so each case stands alone.
struct TNotificationCase {
    std::string Name;
    TBytes Datagram;
    bool MayChange;
    friend void PrintTo(const TNotificationCase& c, std::ostream* out) { *out << c.Name; }
};

std::vector<TNotificationCase> NotificationCases() {
    // Notifications are built with sequence 0 as the third argument. The /24 route alone never
    // asks for a dump, but DefaultAfterOtherRoute expects the default route behind it to be found,
    // so every message in a datagram is read, not only the first. Link changes, unreadable
    // messages, broken framing and overruns all answer true, while blackhole defaults, wireless
    // events, address changes and an empty datagram answer false.
    const TBytes nonDefault = RouteMessage({.DestinationLength = 24}, OutThrough(2), 0);
    return {
        {"DefaultAdded", DefaultRoute(AF_INET, 2, 0), true},
        {"DefaultRemoved", DefaultRoute(AF_INET6, 2, 0, RTM_DELROUTE), true},
        {"BlackholeDefaultAdded", RouteMessage({.Type = RTN_BLACKHOLE}, {}, 0), false},
        {"OtherRouteAdded", nonDefault, false},
        {"OtherRouteRemoved", RouteMessage({.DestinationLength = 24}, OutThrough(2), 0, RTM_DELROUTE), false},
        {"DefaultAfterOtherRoute", Concat({nonDefault, DefaultRoute(AF_INET, 3, 0)}), true},
        {"LinkChanged", test::SimpleLink(2, "eth0"), true},
        {"WirelessEvent",
         test::LinkMessage(3, IFF_UP, Concat({test::TextAttribute(IFLA_IFNAME, "wlan0"), Attribute(IFLA_WIRELESS, TBytes(8, 0))}), ARPHRD_ETHER, 0),
         false},
        {"UnreadableLinkMessage", Message(RTM_NEWLINK, TBytes(3, 0), 0), true},
        {"LinkRemoved", Message(RTM_DELLINK, TBytes(sizeof(ifinfomsg), 0), 0), true},
        {"AddressAdded", Message(RTM_NEWADDR, TBytes(sizeof(ifaddrmsg), 0), 0), false},
        {"Overrun", Message(NLMSG_OVERRUN, {}, 0), true},
        {"UnreadableRoute", Message(RTM_NEWROUTE, TBytes(4, 0), 0), true},
        {"BrokenFraming", Concat({nonDefault, TBytes{200, 0, 0, 0, RTM_NEWROUTE, 0, 0, 0}}), true},
        {"Empty", {}, false},
    };
}

class RouteNotification : public testing::TestWithParam<TNotificationCase> {};

// A single call on the case's datagram decides the answer; no parser or earlier notification is
// involved.
TEST_P(RouteNotification, AsksForADumpOnlyWhenDefaultRoutesMayHaveChanged) {
    EXPECT_EQ(NotificationMayChangeDefaultRoutes(GetParam().Datagram), GetParam().MayChange);
}

INSTANTIATE_TEST_SUITE_P(Crafted, RouteNotification, testing::ValuesIn(NotificationCases()),
                         [](const testing::TestParamInfo<TNotificationCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace pv::linuxnet
