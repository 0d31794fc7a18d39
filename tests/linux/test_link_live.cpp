// The interface table read from the kernel of this machine, over a veth pair of the test's own whose
// far end lives in a network namespace the test creates: raw frames sent on the pair (to the far
// end only) make the counters grow, and the pair removed leaves the table. Needs root (or
// CAP_NET_ADMIN and CAP_NET_RAW); skips itself without.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <thread>

#include "linux/veth_pair.h"
#include "netmon/interface_table.h"
#include "platform/linux/link_key.h"
#include "platform/linux/link_table.h"
#include "platform/utf.h"

namespace pv::linuxnet {
namespace {

constexpr std::array<std::uint8_t, 6> kNearAddress{0x02, 0x70, 0x76, 0x6E, 0x6C, 0x01};
constexpr std::array<std::uint8_t, 6> kFarAddress{0x02, 0x70, 0x76, 0x6E, 0x6C, 0x02};
constexpr std::uint16_t kEtherTypeLocalExperimental = 0x88B5;
constexpr std::size_t kFrameBytes = 200;
constexpr int kFrames = 50;

bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Runs `work` on a thread of its own inside the network namespace `ns`.
template <typename Work> void InNamespace(const std::string& ns, Work&& work) {
    ASSERT_TRUE(linuxnet::test::RunInNamespace(ns, work)) << "cannot enter the network namespace " << ns;
}

// Sends `count` frames from `from` (an interface of the calling thread's namespace) to `to`.
void SendFrames(const std::string& from, const std::array<std::uint8_t, 6>& source, const std::array<std::uint8_t, 6>& to, int count) {
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_ifindex = static_cast<int>(::if_nametoindex(from.c_str()));
    address.sll_halen = ETH_ALEN;
    std::copy(to.begin(), to.end(), address.sll_addr);
    std::array<std::uint8_t, kFrameBytes> frame{};
    std::copy(to.begin(), to.end(), frame.begin());
    std::copy(source.begin(), source.end(), frame.begin() + ETH_ALEN);
    frame[12] = kEtherTypeLocalExperimental >> 8;
    frame[13] = kEtherTypeLocalExperimental & 0xFF;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  static_cast<ssize_t>(frame.size()));
    ::close(fd);
}

// The counters of the link `name` in the calling thread's namespace.
TLinkStats CountersOf(const std::string& name) {
    TRouteSocket socket;
    TLinkDumpParser parser;
    EXPECT_EQ(socket.DumpLinks(parser), 0);
    for (const TLinkRecord& link : parser.Links())
        if (link.Name == name && link.Stats) return *link.Stats;
    ADD_FAILURE() << "no link " << name;
    return {};
}

class LiveLinkTable : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to create a veth pair and a network namespace";
        const std::string id = std::to_string(::getpid() % 100000);
        Ns_ = "pvnl-live-" + id;
        Near_ = "pvnl" + id + "a";
        Far_ = "pvnl" + id + "b";
        RunQuietly("ip netns del " + Ns_);
        ASSERT_TRUE(RunQuietly("ip netns add " + Ns_));
        Created_ = true;
        ASSERT_TRUE(RunQuietly("ip link add " + Near_ + " address 02:70:76:6e:6c:01 type veth peer name " + Far_ +
                        " address 02:70:76:6e:6c:02 netns " + Ns_));
        ASSERT_TRUE(RunQuietly("ip link set " + Near_ + " up"));
        ASSERT_TRUE(RunQuietly("ip -n " + Ns_ + " link set " + Far_ + " up"));
    }
    void TearDown() override {
        if (!Created_) return;
        RunQuietly("ip link del " + Near_);
        RunQuietly("ip netns del " + Ns_);
    }

    const TMibIfRow2* RowOf(const std::vector<TMibIfRow2>& rows, const std::string& name) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const TMibIfRow2& r) { return IfString(r.Alias) == Utf8ToUtf16(name); });
        return it == rows.end() ? nullptr : &*it;
    }

    std::string Ns_, Near_, Far_;
    bool Created_ = false;
};

TEST_F(LiveLinkTable, TheNearEndIsARowOfTheTable) {
    TRouteSocket socket;
    TSystemLinkFacts facts;
    TLinkTable table(socket, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    const TMibIfRow2* row = RowOf(rows, Near_);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(IfString(row->Description), u"veth");
    EXPECT_EQ(row->Type, kIfTypeEthernet);
    EXPECT_EQ(row->InterfaceAndOperStatusFlags, 0);  // virtual
    EXPECT_EQ(row->OperStatus, kIfOperStatusUp);
    EXPECT_EQ(row->MediaConnectState, kMediaConnectStateConnected);
    EXPECT_EQ(row->ReceiveLinkSpeed, 10'000 * kBitsPerMegabit);  // what veth reports
    EXPECT_EQ(row->InterfaceGuid, KeyFromName(Near_));           // a veth has no permanent address
    EXPECT_EQ(RowOf(rows, Far_), nullptr);                       // in the other namespace

    // The kernel's and ethtool's permanent addresses agree wherever the kernel gives one.
    for (const TLinkRecord& link : table.Links())
        if (!link.PermanentAddress.empty()) EXPECT_EQ(facts.PermanentAddress(link.Name), link.PermanentAddress) << link.Name;

    // The far end's interface goes with the pair; the next read has no row for it.
    ASSERT_TRUE(RunQuietly("ip link del " + Near_));
    ASSERT_EQ(table.Read(rows), 0);
    EXPECT_EQ(RowOf(rows, Near_), nullptr);
}

TEST_F(LiveLinkTable, CountersGrowWithTheFramesSentEachWay) {
    const std::uint64_t bytes = kFrames * kFrameBytes;
    // Near to far: the near end sends, the far end receives.
    TLinkStats farBefore, farAfter;
    InNamespace(Ns_, [&] { farBefore = CountersOf(Far_); });
    const TLinkStats nearBefore = CountersOf(Near_);
    SendFrames(Near_, kNearAddress, kFarAddress, kFrames);
    const TLinkStats nearAfter = CountersOf(Near_);
    InNamespace(Ns_, [&] { farAfter = CountersOf(Far_); });
    EXPECT_GE(nearAfter.TxBytes - nearBefore.TxBytes, bytes);
    EXPECT_GE(nearAfter.TxPackets - nearBefore.TxPackets, std::uint64_t{kFrames});
    EXPECT_GE(farAfter.RxBytes - farBefore.RxBytes, bytes);
    EXPECT_GE(farAfter.RxPackets - farBefore.RxPackets, std::uint64_t{kFrames});

    // Far to near, read through the whole table as the program reads it.
    TRouteSocket socket;
    TSystemLinkFacts facts;
    TLinkTable table(socket, facts);
    std::vector<TMibIfRow2> rows;
    ASSERT_EQ(table.Read(rows), 0);
    ASSERT_NE(RowOf(rows, Near_), nullptr);
    const std::uint64_t inBefore = RowOf(rows, Near_)->InOctets;
    InNamespace(Ns_, [&] { SendFrames(Far_, kFarAddress, kNearAddress, kFrames); });
    ASSERT_EQ(table.Read(rows), 0);
    ASSERT_NE(RowOf(rows, Near_), nullptr);
    EXPECT_GE(RowOf(rows, Near_)->InOctets - inBefore, bytes);
}

// Without any privilege: a receive buffer far smaller than the kernel's datagrams grows to them,
// and one socket serves dump after dump.
TEST(RouteSocket, SmallBufferGrowsAndDumpsRepeat) {
    auto names = [](TRouteSocket& socket) {
        TLinkDumpParser parser;
        EXPECT_EQ(socket.DumpLinks(parser), 0);
        EXPECT_EQ(parser.State(), TDumpState::Done);
        std::vector<std::string> found;
        for (const TLinkRecord& link : parser.Links()) found.push_back(link.Name);
        return found;
    };
    TRouteSocket small(64);
    TRouteSocket ordinary;
    const std::vector<std::string> first = names(small);
    EXPECT_NE(std::find(first.begin(), first.end(), "lo"), first.end());
    EXPECT_EQ(names(small), first);
    EXPECT_EQ(names(ordinary), first);
}

}  // namespace
}  // namespace pv::linuxnet
