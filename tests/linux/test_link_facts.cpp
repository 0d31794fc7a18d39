// The sysfs and udev reader on a fake tree: what it finds, what it leaves unknown, and names that
// would lead out of sysfs.
#include <gtest/gtest.h>

#include "linux/link_fixtures.h"
#include "platform/linux/link_facts.h"
#include "platform/linux/link_key.h"

namespace pv::linuxnet {
namespace {

using test::TFakeSysfs;

TEST(LinkFacts, SpeedText) {
    const struct {
        const char* Text;
        std::uint64_t Mbps;
    } cases[] = {
        {"1000\n", 1000}, {"10000", 10000}, {"100000\n", 100000}, {"-1\n", 0}, {"0\n", 0}, {"", 0},
        {"\n", 0}, {"1000\n\n", 0}, {" 1000\n", 0}, {"1e3\n", 0}, {"99999999999999999999\n", 0}, {"999999999999\n", 999999999999},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSpeedMbps(c.Text), c.Mbps) << '"' << c.Text << '"';
}

TEST(LinkFacts, UdevProperties) {
    const std::string entry = "S:net/x\nE:ID_MODEL_FROM_DATABASE_X=no\nE:ID_MODEL_FROM_DATABASE=Ethernet Connection (2) I219-V\n"
                              "E:ID_MODEL_FROM_DATABASE=second\nE:ID_VENDOR_FROM_DATABASE=Intel Corporation";
    EXPECT_EQ(UdevProperty(entry, "ID_MODEL_FROM_DATABASE"), "Ethernet Connection (2) I219-V");
    EXPECT_EQ(UdevProperty(entry, "ID_VENDOR_FROM_DATABASE"), "Intel Corporation");  // the last line has no line end
    EXPECT_EQ(UdevProperty(entry, "ID_PATH"), "");
    EXPECT_EQ(UdevProperty("", "ID_MODEL_FROM_DATABASE"), "");
    EXPECT_EQ(UdevProperty("ID_MODEL_FROM_DATABASE=x\nS:ID_MODEL_FROM_DATABASE=y\n", "ID_MODEL_FROM_DATABASE"), "");
}

TEST(LinkFacts, ReadsTheTree) {
    TFakeSysfs tree;
    tree.AddDevice("enp3s0", "e1000e");
    tree.SetSpeed("enp3s0", "1000\n");
    tree.SetUdevModel(2, "Ethernet Connection I219-V");
    tree.AddDevice("wlp2s0", "iwlwifi");
    tree.MakeWireless("wlp2s0");
    tree.SetSpeed("wlp2s0", "-1\n");
    tree.AddDevice("usb0", "");  // a device no driver is bound to
    tree.AddFile("sys/class/net/br0/speed", "");  // a virtual link: no device

    TFileLinkFacts facts(tree.Root());
    EXPECT_TRUE(facts.HasDevice("enp3s0"));
    EXPECT_FALSE(facts.HasDevice("br0"));
    EXPECT_FALSE(facts.HasDevice("gone0"));
    EXPECT_TRUE(facts.IsWireless("wlp2s0"));
    EXPECT_FALSE(facts.IsWireless("enp3s0"));
    EXPECT_EQ(facts.SpeedMbps("enp3s0"), 1000u);
    EXPECT_EQ(facts.SpeedMbps("wlp2s0"), 0u);
    EXPECT_EQ(facts.SpeedMbps("br0"), 0u);
    EXPECT_EQ(facts.SpeedMbps("gone0"), 0u);
    EXPECT_EQ(facts.HardwareModel(2), "Ethernet Connection I219-V");
    EXPECT_EQ(facts.HardwareModel(3), "");
    EXPECT_EQ(facts.HardwareModel(0), "");
    EXPECT_EQ(facts.HardwareModel(-2), "");
    EXPECT_EQ(facts.DriverName("enp3s0"), "e1000e");
    EXPECT_EQ(facts.DriverName("wlp2s0"), "iwlwifi");
    EXPECT_EQ(facts.DriverName("usb0"), "");
    EXPECT_EQ(facts.DriverName("br0"), "");
    EXPECT_TRUE(facts.PermanentAddress("enp3s0").empty());
}

// A name is part of a path: one that is no interface name reads nothing, even where the path exists.
TEST(LinkFacts, NamesThatLeaveSysfsReadNothing) {
    TFakeSysfs tree;
    tree.AddFile("sys/class/speed", "1000\n");
    tree.AddFile("sys/class/net/device/x", "");
    tree.AddFile("sys/class/x/speed", "1000\n");
    TFileLinkFacts facts(tree.Root());
    EXPECT_EQ(facts.SpeedMbps(".."), 0u);
    EXPECT_EQ(facts.SpeedMbps("../x"), 0u);
    EXPECT_FALSE(facts.HasDevice("."));
    EXPECT_FALSE(facts.HasDevice(""));
    EXPECT_EQ(facts.DriverName(".."), "");
}

// The real system: the loopback interface exists everywhere and sits on no device.
TEST(LinkFacts, RunningSystemLoopback) {
    TSystemLinkFacts facts;
    EXPECT_FALSE(facts.HasDevice("lo"));
    EXPECT_FALSE(facts.IsWireless("lo"));
    EXPECT_EQ(facts.DriverName("lo"), "");
    // ethtool answers the loopback interface with a zero address: no hardware's.
    EXPECT_FALSE(IsRealHardwareAddress(facts.PermanentAddress("lo")));
    EXPECT_TRUE(facts.PermanentAddress("no-such-if0").empty());
}

}  // namespace
}  // namespace pv::linuxnet
