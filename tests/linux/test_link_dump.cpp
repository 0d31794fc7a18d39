// The link-dump reader on crafted datagrams: well-formed dumps in one or several parts, and every
// kind of broken input it must survive without reading past a length.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "linux/netlink_builder.h"
#include "platform/linux/link_dump.h"

namespace pv::linuxnet {
namespace {

using namespace test;

// Reduces the parsed links to their names, in the parser's order, so one vector comparison checks
// which links were kept, how many and in what order.
std::vector<std::string> NamesOf(const std::vector<TLinkRecord>& links) {
    std::vector<std::string> names;
    for (const TLinkRecord& l : links) names.push_back(l.Name);
    return names;
}

// Takes the bytes by value, so cutting a copy never alters the shared kEth or kWlan; a size past
// the end would pad with zeros rather than cut.
TBytes Truncated(TBytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// A link message whose first attribute claims `length` bytes.
TBytes LinkWithAttributeLength(std::uint16_t length) {
    // rta_len is the attribute header's first field, 16 bits wide, so these two bytes change only
    // what the attribute claims; the message length stays as built, so only the attribute lies
    // about its size.
    TBytes attributes = TextAttribute(IFLA_IFNAME, "bad0");
    std::memcpy(attributes.data(), &length, sizeof length);
    return LinkMessage(5, IFF_UP, attributes);
}

// A message header that claims `length` bytes, followed by what `rest` holds.
TBytes HeaderClaiming(std::uint32_t length, const TBytes& rest = {}) {
    // nlmsg_len leads the netlink header, so only the claimed length changes while the real size
    // stays header plus rest; HeaderClaiming(8), for example, claims less than the 16-byte header
    // itself.
    TBytes out = Message(RTM_NEWLINK, rest);
    std::memcpy(out.data(), &length, sizeof length);
    return out;
}

// IFNAMSIZ is 16 and counts the terminating NUL, so sixteen name bytes cannot be a kernel name;
// the case expects the link to be skipped and counted, not cut short.
TBytes NameTooLong() {
    // 16 bytes and no NUL within the kernel's limit.
    return LinkMessage(6, IFF_UP, Attribute(IFLA_IFNAME, TBytes(16, 'x')));
}

// One row of the table: the datagrams fed in order, then the state, link names, skip count and
// errno the parser must end with. Skipped and Error default to zero, so well-formed cases leave
// them out.
struct TDumpCase {
    const char* Name;
    std::vector<TBytes> Datagrams;
    TDumpState State;
    std::vector<std::string> Links;
    std::size_t Skipped = 0;
    int Error = 0;
};

// Lets gtest name a failing parameter by its Name instead of printing the struct's bytes.
void PrintTo(const TDumpCase& c, std::ostream* os) { *os << c.Name; }

class LinkDumpCases : public ::testing::TestWithParam<TDumpCase> {};

TEST_P(LinkDumpCases, ReadsWhatIsWellFormedAndNothingElse) {
    const TDumpCase& c = GetParam();
    // The parser answers sequence 1; OtherSequenceIgnored builds messages with sequence 7 to show
    // that those are passed over.
    TLinkDumpParser parser(1);
    // Every datagram is fed even after the parser has failed or seen done, so DoneEarlyEndsTheDump
    // and AfterFailureNothingIsRead can check that later input changes nothing.
    for (const TBytes& d : c.Datagrams) parser.Feed(d);
    EXPECT_EQ(parser.State(), c.State);
    EXPECT_EQ(NamesOf(parser.Links()), c.Links);
    EXPECT_EQ(parser.Skipped(), c.Skipped);
    EXPECT_EQ(parser.Error(), c.Error);
}

// Built once and shared by all cases below; the two links differ in index, name and counters, so
// their bytes never match.
const TBytes kEth = SimpleLink(2, "eth0", 100, 200);
const TBytes kWlan = SimpleLink(3, "wlan0", 300, 400);
const TBytes kDone = DoneMessage();

// The generated test names come from each case's Name, so every Name must be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dumps, LinkDumpCases,
    ::testing::Values(
        TDumpCase{"OneDatagram", {Concat({kEth, kWlan, kDone})}, TDumpState::Done, {"eth0", "wlan0"}},
        TDumpCase{"MultiPart", {kEth, Concat({kWlan, kDone})}, TDumpState::Done, {"eth0", "wlan0"}},
        TDumpCase{"NotDoneYet", {Concat({kEth, kWlan})}, TDumpState::More, {"eth0", "wlan0"}},
        TDumpCase{"EmptyTable", {kDone}, TDumpState::Done, {}},
        TDumpCase{"EmptyDatagramChangesNothing", {TBytes{}, Concat({kEth, kDone})}, TDumpState::Done, {"eth0"}},
        TDumpCase{"DoneEarlyEndsTheDump", {Concat({kEth, kDone, kWlan}), Concat({SimpleLink(4, "late0"), kDone})},
                  TDumpState::Done, {"eth0"}},
        TDumpCase{"TruncatedHeader", {Concat({kEth, Truncated(kWlan, 10)})}, TDumpState::Failed, {"eth0"}, 0, EBADMSG},
        TDumpCase{"HeaderOnlyPartOfADatagram", {Truncated(kEth, 12)}, TDumpState::Failed, {}, 0, EBADMSG},
        TDumpCase{"MessagePastTheDatagram", {Concat({kEth, Truncated(kWlan, kWlan.size() - 8)})}, TDumpState::Failed,
                  {"eth0"}, 0, EBADMSG},
        TDumpCase{"MessageLengthBelowHeader", {Concat({HeaderClaiming(8), kEth, kDone})}, TDumpState::Failed, {}, 0, EBADMSG},
        TDumpCase{"MessageLengthHuge", {HeaderClaiming(0xFFFFFFF0u, TBytes(64, 0))}, TDumpState::Failed, {}, 0, EBADMSG},
        TDumpCase{"AttributePastTheMessage", {Concat({LinkWithAttributeLength(200), kEth, kDone})}, TDumpState::Done,
                  {"eth0"}, 1},
        TDumpCase{"AttributeLengthBelowHeader", {Concat({LinkWithAttributeLength(2), kEth, kDone})}, TDumpState::Done,
                  {"eth0"}, 1},
        TDumpCase{"LinkInfoTruncated", {Concat({Message(RTM_NEWLINK, TBytes(8, 0)), kEth, kDone})}, TDumpState::Done,
                  {"eth0"}, 1},
        TDumpCase{"NestedAttributeBroken",
                  {Concat({LinkMessage(7, IFF_UP, Concat({TextAttribute(IFLA_IFNAME, "br0"),
                                                          Attribute(IFLA_LINKINFO, {0x40, 0x00, 0x01, 0x00, 'v', 'e'})})),
                           kEth, kDone})},
                  TDumpState::Done, {"eth0"}, 1},
        TDumpCase{"NoName", {Concat({LinkMessage(8, IFF_UP, ByteAttribute(IFLA_OPERSTATE, IF_OPER_UP)), kEth, kDone})},
                  TDumpState::Done, {"eth0"}, 1},
        TDumpCase{"NameTooLong", {Concat({NameTooLong(), kEth, kDone})}, TDumpState::Done, {"eth0"}, 1},
        TDumpCase{"NameWithSlash", {Concat({SimpleLink(9, "a/b"), kEth, kDone})}, TDumpState::Done, {"eth0"}, 1},
        TDumpCase{"NameDotDot", {Concat({SimpleLink(9, ".."), kEth, kDone})}, TDumpState::Done, {"eth0"}, 1},
        TDumpCase{"NameEmpty", {Concat({SimpleLink(9, ""), kEth, kDone})}, TDumpState::Done, {"eth0"}, 1},
        TDumpCase{"KernelError", {Concat({kEth, ErrorMessage(-EPERM)})}, TDumpState::Failed, {"eth0"}, 0, EPERM},
        TDumpCase{"ErrorWithoutCode", {Message(NLMSG_ERROR, {0x01, 0x00})}, TDumpState::Failed, {}, 0, EBADMSG},
        TDumpCase{"ErrorCodeNoErrno", {ErrorMessage(-100000)}, TDumpState::Failed, {}, 0, EBADMSG},
        TDumpCase{"AcknowledgementIgnored", {Concat({ErrorMessage(0), kEth, kDone})}, TDumpState::Done, {"eth0"}},
        TDumpCase{"Overrun", {Concat({kEth, Message(NLMSG_OVERRUN, {})})}, TDumpState::Failed, {"eth0"}, 0, ENOBUFS},
        TDumpCase{"OtherSequenceIgnored",
                  {Concat({LinkMessage(4, IFF_UP, TextAttribute(IFLA_IFNAME, "old0"), ARPHRD_ETHER, 7), DoneMessage(7), kEth}),
                   Concat({LinkMessage(5, IFF_UP, TextAttribute(IFLA_IFNAME, "old1"), ARPHRD_ETHER, 7), kDone})},
                  TDumpState::Done, {"eth0"}},
        TDumpCase{"OtherMessageKindsIgnored", {Concat({Message(RTM_NEWADDR, TBytes(24, 0)), Message(NLMSG_NOOP, {}), kEth, kDone})},
                  TDumpState::Done, {"eth0"}},
        TDumpCase{"AfterFailureNothingIsRead", {ErrorMessage(-EINVAL), Concat({kEth, kDone})}, TDumpState::Failed, {}, 0,
                  EINVAL}),
    [](const ::testing::TestParamInfo<TDumpCase>& info) { return std::string(info.param.Name); });

TEST(LinkDump, InterruptedDumpIsMarked) {
    TLinkDumpParser parser(1);
    TBytes link = SimpleLink(2, "eth0");
    const std::uint16_t flags = NLM_F_MULTI | NLM_F_DUMP_INTR;
    // NLM_F_DUMP_INTR is the kernel's mark that the table changed while it was being dumped; it is
    // set here on a link's header and kept alongside NLM_F_MULTI.
    std::memcpy(link.data() + offsetof(nlmsghdr, nlmsg_flags), &flags, sizeof flags);
    parser.Feed(Concat({link, kDone}));
    EXPECT_TRUE(parser.Interrupted());
    // Reset must clear the mark, or every later dump on the same parser would also read as
    // interrupted.
    parser.Reset(1);
    parser.Feed(Concat({kEth, kDone}));
    EXPECT_FALSE(parser.Interrupted());
}

TEST(LinkDump, ReadsEveryFieldOfALink) {
    const TBytes message = LinkMessage(
        12, IFF_UP | IFF_LOWER_UP | IFF_BROADCAST,
        Concat({TextAttribute(IFLA_IFNAME, "enp3s0"), TextAttribute(IFLA_IFALIAS, "Uplink"),
                ByteAttribute(IFLA_OPERSTATE, IF_OPER_DORMANT), ByteAttribute(IFLA_CARRIER, 0),
                Stats64Attribute(11, 22, 0x1'0000'0001ull, 0x2'0000'0002ull, 5),
                Attribute(IFLA_PERM_ADDRESS, {0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D}),
                Attribute(IFLA_LINKINFO, TextAttribute(IFLA_INFO_KIND, "macvlan"))}),
        ARPHRD_ETHER);
    TLinkRecord link;
    // ParseLinkMessage takes the message without its netlink header, so the first NLMSG_HDRLEN
    // bytes are cut off first.
    ASSERT_TRUE(ParseLinkMessage(TBytes(message.begin() + NLMSG_HDRLEN, message.end()), link));
    EXPECT_EQ(link.Index, 12);
    EXPECT_EQ(link.HardwareType, ARPHRD_ETHER);
    EXPECT_EQ(link.Flags, unsigned{IFF_UP | IFF_LOWER_UP | IFF_BROADCAST});
    EXPECT_EQ(link.Name, "enp3s0");
    EXPECT_EQ(link.Alias, "Uplink");
    EXPECT_EQ(link.Kind, "macvlan");
    EXPECT_EQ(link.OperState, IF_OPER_DORMANT);
    // A carrier attribute holding 0 gives false, not nullopt, so a link that is down stays apart
    // from one that reports no carrier.
    EXPECT_EQ(link.Carrier, std::optional<bool>(false));
    // Both byte counters are above 2^32, so a read that kept only the low 32 bits would give 1 and
    // 2 and fail here.
    EXPECT_EQ(link.Stats, (TLinkStats{11, 22, 0x1'0000'0001ull, 0x2'0000'0002ull, 5}));
    EXPECT_EQ(link.PermanentAddress, (TBytes{0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D}));
}

// Counters: the 64-bit attribute wins; the 32-bit one stands in on kernels without it; either one
// too short to hold the counters read is left out and the link is kept.
TEST(LinkDump, CountersFromTheAttributeThatHoldsThem) {
    // The 32-bit counters carry values other than the 64-bit case's 300, so each case's RxBytes
    // shows which attribute was read.
    rtnl_link_stats stats32{};
    stats32.rx_bytes = 70;
    stats32.tx_bytes = 80;
    TBytes payload32;
    Append(payload32, &stats32, sizeof stats32);
    const TBytes name = TextAttribute(IFLA_IFNAME, "eth0");
    struct TCase {
        const char* Name;
        TBytes Attributes;
        std::optional<std::uint64_t> RxBytes;
    } cases[] = {
        {"64 only", Concat({name, Stats64Attribute(1, 2, 300, 400)}), 300},
        {"32 only", Concat({name, Attribute(IFLA_STATS, payload32)}), 70},
        {"both", Concat({name, Attribute(IFLA_STATS, payload32), Stats64Attribute(1, 2, 300, 400)}), 300},
        {"64 too short", Concat({name, Attribute(IFLA_STATS64, TBytes(40, 0xAB))}), std::nullopt},
        {"64 too short, 32 whole", Concat({name, Attribute(IFLA_STATS64, TBytes(40, 0xAB)), Attribute(IFLA_STATS, payload32)}), 70},
        {"32 too short", Concat({name, Attribute(IFLA_STATS, TBytes(20, 0xAB))}), std::nullopt},
        {"none", name, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes message = LinkMessage(2, IFF_UP, c.Attributes);
        TLinkRecord link;
        ASSERT_TRUE(ParseLinkMessage(TBytes(message.begin() + NLMSG_HDRLEN, message.end()), link));
        // When no attribute is long enough, Stats stays empty rather than half filled, and the
        // link itself is still accepted.
        ASSERT_EQ(link.Stats.has_value(), c.RxBytes.has_value());
        if (c.RxBytes) EXPECT_EQ(link.Stats->RxBytes, *c.RxBytes);
    }
}

// Attributes read at any alignment the sender chose, and a last attribute without its padding.
TEST(LinkDump, UnpaddedLastAttributeIsRead) {
    // The operstate attribute is 5 bytes padded to 8; the name attribute is 4 header bytes plus
    // "ab" and its NUL, 7 bytes padded to 8, so the message ends in exactly one padding byte.
    TBytes message = LinkMessage(3, IFF_UP, Concat({ByteAttribute(IFLA_OPERSTATE, IF_OPER_UP), TextAttribute(IFLA_IFNAME, "ab")}));
    // "ab\0" is 3 bytes: drop the padding byte and say so in the header.
    message.pop_back();
    // nlmsg_len must shrink with the bytes, or the header would claim a byte past the datagram and
    // fail as in MessagePastTheDatagram.
    const std::uint32_t length = static_cast<std::uint32_t>(message.size());
    std::memcpy(message.data(), &length, sizeof length);
    TLinkDumpParser parser(1);
    parser.Feed(message);
    ASSERT_EQ(parser.Links().size(), 1u);
    EXPECT_EQ(parser.Links()[0].Name, "ab");
    // No done message was fed, so the dump is still waiting for more.
    EXPECT_EQ(parser.State(), TDumpState::More);
}

TEST(LinkDump, InterfaceNames) {
    // "123456789012345" has 15 characters, the most that fit with the NUL in 16; the bad list adds
    // one character to it and covers empty, dot names, slash, colon and whitespace.
    for (const char* good : {"eth0", "x", "enp0s31f6", "wlp2s0-veth.10", "123456789012345"}) EXPECT_TRUE(IsValidInterfaceName(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a:b", "a b", "a\tb", "1234567890123456"}) EXPECT_FALSE(IsValidInterfaceName(bad)) << bad;
}

}  // namespace
}  // namespace pv::linuxnet
