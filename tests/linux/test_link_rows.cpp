// Link records to interface-table rows: type, operational and media state, description, texts,
// counters and speed, as the program reads the IP Helper's rows.
#include <gtest/gtest.h>

#include <linux/if.h>
#include <linux/if_arp.h>

#include "netmon/interface_table.h"
#include "platform/linux/link_key.h"
#include "platform/linux/link_rows.h"

namespace pv::linuxnet {
namespace {

// Builds a record named eth0 that sets only the three inputs the state cases vary: the flags, the
// kernel's operational state and the optional carrier.
TLinkRecord Link(std::uint32_t flags, std::uint8_t operState, std::optional<bool> carrier) {
    TLinkRecord l;
    l.Name = "eth0";
    l.Flags = flags;
    l.OperState = operState;
    l.Carrier = carrier;
    return l;
}

// The link is switched on (IFF_UP) and its lower layer reports up; the cases that expect Up all
// carry both flags.
constexpr std::uint32_t kUpLower = IFF_UP | IFF_LOWER_UP;

// Each case pairs a record with the status and media state it must give. The unknown cases show
// that IF_OPER_UNKNOWN gives Up only when both IFF_UP and IFF_LOWER_UP are set; either one alone
// leaves Unknown. An out-of-range kernel state such as 200 is read from the flags in the same way.
// Media state needs the link up: carrier true with flags 0 still gives Disconnected. When carrier
// is present it decides over IFF_LOWER_UP, and when it is absent the lower-up flag decides.
TEST(LinkRows, OperationalAndMediaState) {
    const struct {
        const char* Name;
        TLinkRecord Link;
        std::uint32_t Oper;
        std::uint32_t Media;
    } cases[] = {
        {"up", Link(kUpLower, IF_OPER_UP, true), kIfOperStatusUp, kMediaConnectStateConnected},
        {"no carrier", Link(IFF_UP, IF_OPER_LOWERLAYERDOWN, false), kIfOperStatusLowerLayerDown, kMediaConnectStateDisconnected},
        {"switched off", Link(0, IF_OPER_DOWN, true), kIfOperStatusDown, kMediaConnectStateDisconnected},
        {"dormant", Link(kUpLower, IF_OPER_DORMANT, true), kIfOperStatusDormant, kMediaConnectStateConnected},
        {"testing", Link(kUpLower, IF_OPER_TESTING, true), kIfOperStatusTesting, kMediaConnectStateConnected},
        {"not present", Link(IFF_UP, IF_OPER_NOTPRESENT, false), kIfOperStatusNotPresent, kMediaConnectStateDisconnected},
        // Loopback, tun: no state of their own; up when their lower layer is.
        {"unknown, lower up", Link(kUpLower, IF_OPER_UNKNOWN, std::nullopt), kIfOperStatusUp, kMediaConnectStateConnected},
        {"unknown, lower down", Link(IFF_UP, IF_OPER_UNKNOWN, std::nullopt), kIfOperStatusUnknown, kMediaConnectStateDisconnected},
        {"unknown, off", Link(IFF_LOWER_UP, IF_OPER_UNKNOWN, true), kIfOperStatusUnknown, kMediaConnectStateDisconnected},
        {"state out of range", Link(kUpLower, 200, true), kIfOperStatusUp, kMediaConnectStateConnected},
        {"carrier wins over lower up", Link(kUpLower, IF_OPER_UP, false), kIfOperStatusUp, kMediaConnectStateDisconnected},
    };
    // The loop shares one set of assertions, so SCOPED_TRACE labels each failure with its case's
    // name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(OperStatusOf(c.Link), c.Oper);
        EXPECT_EQ(MediaConnectStateOf(c.Link), c.Media);
        // Never unknown: the program drops rows of unknown media state as ghosts.
        EXPECT_NE(MediaConnectStateOf(c.Link), kMediaConnectStateUnknown);
    }
}

TEST(LinkRows, InterfaceTypes) {
    const struct {
        std::uint16_t Hardware;
        bool Wireless;
        std::uint32_t Type;
    } cases[] = {
        {ARPHRD_ETHER, false, kIfTypeEthernet},     {ARPHRD_ETHER, true, kIfTypeIeee80211},
        {ARPHRD_LOOPBACK, false, kIfTypeSoftwareLoopback}, {ARPHRD_PPP, false, kIfTypePpp},
        {ARPHRD_NONE, false, kIfTypeTunnel},        {ARPHRD_TUNNEL6, false, kIfTypeTunnel},
        {ARPHRD_SIT, false, kIfTypeTunnel},         {ARPHRD_IPGRE, false, kIfTypeTunnel},
        {ARPHRD_INFINIBAND, false, kIfTypeInfiniband}, {ARPHRD_IEEE1394, false, kIfTypeIeee1394},
        {ARPHRD_CAN, false, kIfTypeOther},          {0xFFFF, false, kIfTypeOther},
    };
    // The cases have no names, so a failure prints the hardware value and the wireless flag
    // instead.
    for (const auto& c : cases) EXPECT_EQ(InterfaceTypeOf(c.Hardware, c.Wireless), c.Type) << c.Hardware << " " << c.Wireless;
}

// Each step adds one source, and each new source outranks the ones before: alias over model, model
// over driver, driver over kind, kind over nothing. The interface name is never used, so enp3s0
// alone gives an empty description.
TEST(LinkRows, DescriptionTakesTheFirstThereIs) {
    TLinkRecord link;
    link.Name = "enp3s0";
    TLinkDetails details;
    EXPECT_EQ(DescriptionOf(link, details), "");
    link.Kind = "veth";
    EXPECT_EQ(DescriptionOf(link, details), "veth");
    details.Driver = "e1000e";
    EXPECT_EQ(DescriptionOf(link, details), "e1000e");
    details.Model = "Ethernet Connection I219-V";
    EXPECT_EQ(DescriptionOf(link, details), "Ethernet Connection I219-V");
    link.Alias = "Uplink";
    EXPECT_EQ(DescriptionOf(link, details), "Uplink");
}

// The row's Alias holds the link's name, and its Description holds the link's alias converted to
// UTF-16. Speed arrives in Mbps and is stored in bits per second, so 866 becomes 866,000,000.
TEST(LinkRows, TextsCountersAndSpeed) {
    TLinkRecord link;
    link.Name = "wlp2s0";
    link.HardwareType = ARPHRD_ETHER;
    link.Alias = "Caf\xC3\xA9 " + std::string(300, 'x');  // UTF-8, and longer than the row holds
    link.Flags = kUpLower;
    // The third value reaches InOctets and the fourth reaches OutOctets unchanged; a value near
    // 2^64 shows they are not cut to 32 bits.
    link.Stats = TLinkStats{1, 2, 0xFFFF'FFFF'FFFF'FFF0ull, 42, 3};
    TLinkDetails details;
    details.Hardware = true;
    details.Wireless = true;
    TMibIfRow2 row;
    row.InUcastOctets = 99;  // whatever the row held before is gone
    FillRow(link, details, 866, row);
    EXPECT_EQ(IfString(row.Alias), u"wlp2s0");
    const std::u16string description = IfString(row.Description);
    // The text is cut to kIfStringChars - 1 characters so that the last slot keeps the terminating
    // null checked below.
    EXPECT_EQ(description.size(), kIfStringChars - 1);
    EXPECT_EQ(description.substr(0, 5), u"Caf\u00E9 ");
    EXPECT_EQ(row.Description.back(), u'\0');
    EXPECT_EQ(row.Type, kIfTypeIeee80211);
    // details.Hardware sets only the hardware-interface flag; no other flag comes with it.
    EXPECT_EQ(row.InterfaceAndOperStatusFlags, kIfFlagHardwareInterface);
    EXPECT_EQ(row.InOctets, 0xFFFF'FFFF'FFFF'FFF0ull);
    EXPECT_EQ(row.OutOctets, 42u);
    EXPECT_EQ(row.InUcastOctets, 0u);
    EXPECT_EQ(row.ReceiveLinkSpeed, 866'000'000u);

    // A speed no link has would overflow in bits per second: unknown.
    FillRow(link, details, UINT64_MAX / 1000, row);
    // UINT64_MAX / 1000 Mbps times one million does not fit in 64 bits, so the row reports 0
    // rather than a wrapped number.
    EXPECT_EQ(row.ReceiveLinkSpeed, 0u);
    // No counters from the kernel: zero, as on a platform that has none.
    link.Stats.reset();
    FillRow(link, details, 0, row);
    // Summing checks both counters at once, since unsigned values can only sum to zero when both
    // are zero.
    EXPECT_EQ(row.InOctets + row.OutOctets, 0u);
}

// eth0, eth1 and eth2 share one permanent address. The first link with that address keeps the
// plain address key, and later ones mix in their own name. eth0.10 has no address and eth3 has its
// own. With no details passed, only the kernel's addresses count.
TEST(LinkRows, KeysOfOneTableAreDistinct) {
    auto link = [](const char* name, std::vector<std::uint8_t> perm) {
        TLinkRecord l;
        l.Name = name;
        l.PermanentAddress = std::move(perm);
        return l;
    };
    const std::vector<std::uint8_t> shared{0x00, 0x1B, 0x21, 1, 2, 3};
    const std::vector<TLinkRecord> links = {link("eth0", shared), link("eth0.10", {}), link("eth1", shared), link("eth2", shared),
                                            link("eth3", {0x00, 0x1B, 0x21, 9, 9, 9})};
    const std::vector<TGuid> keys = BuildKeys(links, {});  // no details: the kernel's addresses only
    ASSERT_EQ(keys.size(), links.size());
    EXPECT_EQ(keys[0], KeyFromHardwareAddress(shared));  // the first keeps the address's key
    EXPECT_EQ(keys[2], KeyFromHardwareAddressAndName(shared, "eth1"));
    // Compares each of the 10 pairs among the five keys, so any collision in one table fails.
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
}

}  // namespace
}  // namespace pv::linuxnet
