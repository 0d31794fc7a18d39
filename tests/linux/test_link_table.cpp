// The interface table from recorded real dumps and a fake sysfs tree, and how the reader keeps
// what it read: failed and interrupted dumps, what it asks sysfs once per link, keys in one table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <optional>

#include "linux/link_fixtures.h"
#include "linux/netlink_builder.h"
#include "netmon/interface_table.h"
#include "platform/linux/link_key.h"
#include "platform/linux/link_table.h"
#include "platform/utf.h"

namespace pv::linuxnet {
namespace {

using namespace test;

// One row a recorded dump must give, in the dump's order. The speed is in bits per second, and
// Hardware is the expected state of the hardware-interface flag.
struct TExpectedRow {
    std::string Name;
    std::string Description;
    std::uint32_t Type;
    bool Hardware;
    std::uint32_t OperStatus;
    std::uint32_t Media;
    std::uint64_t InOctets;
    std::uint64_t OutOctets;
    std::uint64_t SpeedBps;
    TBytes KeyAddress;  // empty: keyed by name
};

// A recorded dump file named relative to the dump directory, with every row it must give in order;
// the row count is checked too.
struct TRecordedCase {
    const char* File;
    std::vector<TExpectedRow> Rows;
};

// Lets gtest name a failing parameter by its file instead of printing its bytes.
void PrintTo(const TRecordedCase& c, std::ostream* os) { *os << c.File; }

// The fake tree both recordings are read with: what sysfs and udev would say on the machines.
void FillFakeTree(TFakeSysfs& tree) {
    // eth0 is the only link given a device entry with a driver, and it is the only expected row
    // with the hardware flag.
    tree.AddDevice("eth0", "virtio_net");
    // An unknown speed of -1 leaves the row's speed at 0.
    tree.SetSpeed("eth0", "-1\n");  // virtio reports no speed
    // The model is keyed by interface index, not by name; eth0's expected description shows that
    // eth0 is the link at index 4 in the recording.
    tree.SetUdevModel(4, "Virtio 1.0 network device");
    // 10000 Mbps becomes the 10,000,000,000 bits per second expected for pvnlr0.
    tree.SetSpeed("pvnlr0", "10000\n");
    // An unparsable speed file gives 0, as pvnlbr0's expected row shows.
    tree.SetSpeed("pvnlbr0", "garbage\n");
}

const TBytes kEth0Perm{0x02, 0xFC, 0x00, 0x00, 0x00, 0x01};
// Short aliases keep the rows of the case table on one line.
constexpr auto kUp = kIfOperStatusUp;
constexpr auto kConnected = kMediaConnectStateConnected;
constexpr auto kDisconnected = kMediaConnectStateDisconnected;

class RecordedDumps : public ::testing::TestWithParam<TRecordedCase> {};

// Replays one recorded dump through a table reading the fake tree, then compares every row field
// by field, in dump order.
TEST_P(RecordedDumps, GiveTheRowsOfTheirInterfaces) {
    const TRecordedCase& c = GetParam();
    TFakeSysfs tree;
    FillFakeTree(tree);
    TFileLinkFacts facts(tree.Root());
    TReplayedDumps source({ReadRecordedDump(DumpPath(c.File))});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    ASSERT_EQ(rows.size(), c.Rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TExpectedRow& want = c.Rows[i];
        const TMibIfRow2& row = rows[i];
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(Utf16ToUtf8(IfString(row.Alias)), want.Name);
        EXPECT_EQ(Utf16ToUtf8(IfString(row.Description)), want.Description);
        EXPECT_EQ(row.Type, want.Type);
        EXPECT_EQ((row.InterfaceAndOperStatusFlags & kIfFlagHardwareInterface) != 0, want.Hardware);
        // No row on either recording may carry the filter-interface flag.
        EXPECT_EQ(row.InterfaceAndOperStatusFlags & kIfFlagFilterInterface, 0);
        EXPECT_EQ(row.OperStatus, want.OperStatus);
        EXPECT_EQ(row.MediaConnectState, want.Media);
        EXPECT_EQ(row.InOctets, want.InOctets);
        EXPECT_EQ(row.OutOctets, want.OutOctets);
        EXPECT_EQ(row.ReceiveLinkSpeed, want.SpeedBps);
        // No per-kind octet counters: the program falls back to the totals.
        EXPECT_EQ(row.InUcastOctets + row.InMulticastOctets + row.InBroadcastOctets, 0u);
        EXPECT_EQ(row.OutUcastOctets + row.OutMulticastOctets + row.OutBroadcastOctets, 0u);
        // A row with an expected address is keyed by that address; any other row is keyed by its
        // name.
        EXPECT_EQ(row.InterfaceGuid, want.KeyAddress.empty() ? KeyFromName(want.Name) : KeyFromHardwareAddress(want.KeyAddress));
        // The key's text form must be a braced uppercase UUID with version nibble 5 and an RFC
        // 4122 variant nibble of 8 to B.
        EXPECT_THAT(Utf16ToUtf8(GuidToString(row.InterfaceGuid)),
                    ::testing::MatchesRegex("\\{[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}"));
    }
    // The table keeps one link record for each row it produced.
    EXPECT_EQ(table.Links().size(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, RecordedDumps,
    ::testing::Values(
        TRecordedCase{"machine.hex",
                      {
                          {"lo", "", kIfTypeSoftwareLoopback, false, kUp, kConnected, 13218, 13218, 0, {}},
                          {"ifb0", "ifb", kIfTypeEthernet, false, kIfOperStatusDown, kDisconnected, 0, 0, 0, {}},
                          {"ifb1", "ifb", kIfTypeEthernet, false, kIfOperStatusDown, kDisconnected, 0, 0, 0, {}},
                          {"eth0", "Virtio 1.0 network device", kIfTypeEthernet, true, kUp, kConnected, 427430461, 299768, 0, kEth0Perm},
                          {"pvev0", "veth", kIfTypeEthernet, false, kUp, kConnected, 1076, 35516, 0, {}},
                      }},
        TRecordedCase{"namespace_veth_bridge.hex",
                      {
                          {"lo", "", kIfTypeSoftwareLoopback, false, kUp, kConnected, 0, 0, 0, {}},
                          {"pvnlr0", "Recorded uplink", kIfTypeEthernet, false, kUp, kConnected, 516, 516, 10'000'000'000ull, {}},
                          {"pvnlr1", "veth", kIfTypeEthernet, false, kIfOperStatusDown, kDisconnected, 0, 0, 0, {}},
                          {"pvnlbr0", "bridge", kIfTypeEthernet, false, kUp, kConnected, 0, 704, 0, {}},
                      }}),
    [](const ::testing::TestParamInfo<TRecordedCase>& info) {
        // Names each instance after its file up to the first dot, for example "machine" or
        // "namespace_veth_bridge".
        std::string name = info.param.File;
        return name.substr(0, name.find('.'));
    });

// Facts that count how often each is asked, with answers the test sets.
class TCountingFacts : public ILinkFacts {
public:
    // Only names placed in the hardware set count as devices; every other link is virtual to the
    // reader.
    bool HasDevice(std::string_view name) override {
        Count("device", name);
        return hardware.contains(std::string(name));
    }
    // No link is wireless, so the Ethernet hardware types stay Ethernet in these tests.
    bool IsWireless(std::string_view name) override {
        Count("wireless", name);
        return false;
    }
    // Every link gets the same speed; the counts show which links were asked.
    std::uint64_t SpeedMbps(std::string_view name) override {
        Count("speed", name);
        return speed;
    }
    // Models are looked up by index, so their counts are kept under the index as decimal text, for
    // example "model:2".
    std::string HardwareModel(std::int32_t index) override {
        Count("model", std::to_string(index));
        return {};
    }
    std::string DriverName(std::string_view name) override {
        Count("driver", name);
        return {};
    }
    // Returns the address set for the name, or an empty vector when there is none.
    std::vector<std::uint8_t> PermanentAddress(std::string_view name) override {
        Count("ethtool", name);
        const auto it = ethtool.find(std::string(name));
        return it == ethtool.end() ? std::vector<std::uint8_t>{} : it->second;
    }
    // A question never asked counts 0 rather than failing.
    int Asked(const std::string& what, const std::string& of) const {
        const auto it = asked.find(what + ":" + of);
        return it == asked.end() ? 0 : it->second;
    }

    std::set<std::string> hardware;
    std::map<std::string, TBytes> ethtool;
    std::uint64_t speed = 0;

private:
    // Each count is keyed "what:of", for example "speed:eth0".
    void Count(const std::string& what, std::string_view of) { ++asked[what + ":" + std::string(of)]; }
    std::map<std::string, int> asked;
};

// Joins the messages into one datagram and returns a sequence holding only that datagram.
TDatagrams OneDatagram(std::initializer_list<TBytes> messages) { return {Concat(messages)}; }

// The first dump finishes with eth0 at 10 bytes received. The second ends in a kernel error, which
// Read returns as the positive EBUSY. The third never sends a done message and gives ETIMEDOUT.
// Neither failure replaces what the first read left in the rows or in Links().
TEST(LinkTable, FailedDumpLeavesTheRowsAsTheyWere) {
    TCountingFacts facts;
    TReplayedDumps source({OneDatagram({SimpleLink(2, "eth0", 10, 20), DoneMessage()}),
                           OneDatagram({SimpleLink(2, "eth0", 11, 21), ErrorMessage(-EBUSY)}),
                           {SimpleLink(2, "eth0", 12, 22)}});  // never done
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    EXPECT_EQ(table.Read(rows), EBUSY);
    EXPECT_EQ(table.Read(rows), ETIMEDOUT);
    ASSERT_EQ(rows.size(), 1u);
    // The value is 10, from the first dump, not 11 or 12 from the failed ones.
    EXPECT_EQ(rows[0].InOctets, 10u);
    ASSERT_EQ(table.Links().size(), 1u);
    EXPECT_EQ(table.Links()[0].Stats->RxBytes, 10u);
}

// A link message flagged NLM_F_DUMP_INTR makes the same Read dump again. The second dump's rows,
// with eth0 at 30 bytes, are the ones returned.
TEST(LinkTable, InterruptedDumpIsReadAgain) {
    TBytes interrupted = SimpleLink(2, "eth0", 10, 20);
    const std::uint16_t flags = NLM_F_MULTI | NLM_F_DUMP_INTR;
    // memcpy writes the 16-bit flags at their header offset without assuming the buffer's
    // alignment.
    std::memcpy(interrupted.data() + offsetof(nlmsghdr, nlmsg_flags), &flags, sizeof flags);
    TCountingFacts facts;
    TReplayedDumps source({OneDatagram({interrupted, DoneMessage()}), OneDatagram({SimpleLink(2, "eth0", 30, 40), SimpleLink(3, "eth1"), DoneMessage()})});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    // Two calls: the interrupted dump and the one that replaced it.
    EXPECT_EQ(source.Calls(), 2u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].InOctets, 30u);
}

// What does not change is asked once per link; the speed every period; a link renamed, or an index
// that comes back, is asked afresh.
TEST(LinkTable, AsksSysfsOncePerLinkAndTheSpeedEveryRead) {
    // eth0, eth1 and lan0 count as hardware, so each is asked for its driver and model, and all
    // report 100 Mbps.
    TCountingFacts facts;
    facts.speed = 100;
    facts.hardware = {"eth0", "eth1", "lan0"};
    const TDatagrams both = OneDatagram({SimpleLink(2, "eth0"), SimpleLink(3, "eth1"), DoneMessage()});
    const TDatagrams renamed = OneDatagram({SimpleLink(2, "lan0"), SimpleLink(3, "eth1"), DoneMessage()});
    const TDatagrams gone = OneDatagram({SimpleLink(2, "lan0"), DoneMessage()});
    // Three identical reads, then index 2 renamed to lan0, then eth1 dropped, then eth1 back.
    TReplayedDumps source({both, both, both, renamed, gone, renamed});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    // After three reads the fixed facts are asked once per link, while the speed is asked on every
    // read: 3 times for eth0.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(table.Read(rows), 0);
    EXPECT_EQ(facts.Asked("model", "2"), 1);
    EXPECT_EQ(facts.Asked("device", "eth0"), 1);
    EXPECT_EQ(facts.Asked("driver", "eth1"), 1);
    EXPECT_EQ(facts.Asked("speed", "eth0"), 3);
    // 100 Mbps times kBitsPerMegabit gives the row's bits per second.
    EXPECT_EQ(rows[0].ReceiveLinkSpeed, 100 * kBitsPerMegabit);
    // The same index under a new name is a new link, so lan0 is asked afresh and index 2's model
    // is asked a second time.
    ASSERT_EQ(table.Read(rows), 0);  // index 2 is now lan0
    EXPECT_EQ(facts.Asked("device", "lan0"), 1);
    EXPECT_EQ(facts.Asked("model", "2"), 2);
    ASSERT_EQ(table.Read(rows), 0);  // eth1 gone
    ASSERT_EQ(table.Read(rows), 0);  // and back
    // eth1 vanished for one read, so its facts are not kept and its return asks again.
    EXPECT_EQ(facts.Asked("device", "eth1"), 2);
    EXPECT_EQ(rows.size(), 2u);
}

// The loopback and a link without carrier have no speed: their files are not read each period, and
// their rows say the speed is unknown.
TEST(LinkTable, TheSpeedIsReadOnlyOfLinksThatCanHaveOne) {
    TCountingFacts facts;
    facts.speed = 100;
    // The last argument is the hardware type; the loopback reports carrier yet must still not be
    // asked for a speed.
    const TBytes loopback = LinkMessage(1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING,
                                        Concat({TextAttribute(IFLA_IFNAME, "lo"), ByteAttribute(IFLA_CARRIER, 1)}),
                                        ARPHRD_LOOPBACK);
    // A link that is switched on but has operational state down and no carrier.
    const TBytes unplugged = LinkMessage(
        3, IFF_UP, Concat({TextAttribute(IFLA_IFNAME, "eth1"), ByteAttribute(IFLA_OPERSTATE, IF_OPER_DOWN),
                           ByteAttribute(IFLA_CARRIER, 0)}));
    TReplayedDumps source({OneDatagram({loopback, SimpleLink(2, "eth0"), unplugged, DoneMessage()})});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    EXPECT_EQ(facts.Asked("speed", "lo"), 0);
    EXPECT_EQ(facts.Asked("speed", "eth1"), 0);
    EXPECT_EQ(facts.Asked("speed", "eth0"), 1);
    ASSERT_EQ(rows.size(), 3u);
    // Rows follow the dump's order (lo, eth0, eth1), and only eth0 has a speed.
    EXPECT_EQ(rows[0].ReceiveLinkSpeed, 0u);
    EXPECT_EQ(rows[1].ReceiveLinkSpeed, 100 * kBitsPerMegabit);
    EXPECT_EQ(rows[2].ReceiveLinkSpeed, 0u);
}

// udev's database is keyed by the index in the first namespace: a virtual link never takes a model,
// nor a driver, and is never asked for a permanent address.
TEST(LinkTable, VirtualLinksAreNotAskedForDeviceFacts) {
    // br0 is outside the hardware set, so the device check is its only question. Its model, driver
    // and permanent address are never asked.
    TCountingFacts facts;
    TReplayedDumps source({OneDatagram({SimpleLink(4, "br0"), DoneMessage()})});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    EXPECT_EQ(facts.Asked("device", "br0"), 1);
    EXPECT_EQ(facts.Asked("model", "4") + facts.Asked("driver", "br0") + facts.Asked("ethtool", "br0"), 0);
}

// An adapter plugged in again under another name and index keeps its key; an interface without a
// permanent address keeps its key while it keeps its name, and a new name is a new interface.
TEST(LinkTable, KeysFollowTheAdapterNotItsName) {
    // The same permanent address appears under two names and indexes across the dumps.
    const TBytes perm{0x00, 0x1B, 0x21, 0x01, 0x02, 0x03};
    auto withPerm = [&](std::int32_t index, const char* name) {
        return LinkMessage(index, IFF_UP, Concat({TextAttribute(IFLA_IFNAME, name), Attribute(IFLA_PERM_ADDRESS, perm)}));
    };
    TCountingFacts facts;
    // First dump: the adapter as eth0 at index 2, plus veth0. Second: veth0, then the same adapter
    // as index 9 under a new name. Third: veth0 renamed to veth1.
    TReplayedDumps source({OneDatagram({withPerm(2, "eth0"), SimpleLink(3, "veth0"), DoneMessage()}),
                           OneDatagram({SimpleLink(3, "veth0"), withPerm(9, "enx001b21010203"), DoneMessage()}),
                           OneDatagram({SimpleLink(3, "veth1"), DoneMessage()})});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> before, replugged, renamed;
    ASSERT_EQ(table.Read(before), 0);
    ASSERT_EQ(table.Read(replugged), 0);
    ASSERT_EQ(table.Read(renamed), 0);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(replugged.size(), 2u);
    // The re-plugged adapter now comes second but keeps the key it had as eth0.
    EXPECT_EQ(replugged[1].InterfaceGuid, before[0].InterfaceGuid);
    // veth0 has no address, and its key holds while its name holds.
    EXPECT_EQ(replugged[0].InterfaceGuid, before[1].InterfaceGuid);
    EXPECT_NE(before[0].InterfaceGuid, before[1].InterfaceGuid);
    ASSERT_EQ(renamed.size(), 1u);
    // veth1 gets a new key: without an address, a new name means a new interface.
    EXPECT_NE(renamed[0].InterfaceGuid, before[1].InterfaceGuid);
}

// eth0 has no kernel address, so it takes its key from ethtool's answer. eth1's ethtool answer is
// all zero, so it is keyed by name. eth2 carries the kernel's attribute, so ethtool is skipped.
// veth0 is virtual, so its map entry is never read.
TEST(LinkTable, EthtoolAddressKeysHardwareWithoutTheKernelsAttribute) {
    TCountingFacts facts;
    facts.hardware = {"eth0", "eth1"};
    // veth0 has an entry so that the test can show it is never consulted.
    facts.ethtool = {{"eth0", {0x00, 0x1B, 0x21, 0x01, 0x02, 0x03}}, {"eth1", {0, 0, 0, 0, 0, 0}}, {"veth0", {0x00, 0x1B, 0x21, 0x09, 0x09, 0x09}}};
    const TBytes withPerm = LinkMessage(4, IFF_UP, Concat({TextAttribute(IFLA_IFNAME, "eth2"), Attribute(IFLA_PERM_ADDRESS, {0x00, 0x1B, 0x21, 7, 7, 7})}));
    TReplayedDumps source({OneDatagram({SimpleLink(2, "eth0"), SimpleLink(3, "eth1"), withPerm, SimpleLink(5, "veth0"), DoneMessage()})});
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].InterfaceGuid, KeyFromHardwareAddress(TBytes{0x00, 0x1B, 0x21, 0x01, 0x02, 0x03}));
    EXPECT_EQ(rows[1].InterfaceGuid, KeyFromName("eth1"));  // an all-zero address is no address
    EXPECT_EQ(rows[2].InterfaceGuid, KeyFromHardwareAddress(TBytes{0x00, 0x1B, 0x21, 7, 7, 7}));
    EXPECT_EQ(rows[3].InterfaceGuid, KeyFromName("veth0"));
    EXPECT_EQ(facts.Asked("ethtool", "eth2"), 0);  // the kernel said it already
    EXPECT_EQ(facts.Asked("ethtool", "veth0"), 0);  // virtual: not asked
}

}  // namespace
}  // namespace pv::linuxnet
