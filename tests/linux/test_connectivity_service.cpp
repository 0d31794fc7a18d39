// The connectivity service as the program gets it: its manager's enumeration names the interface
// table's keys of the links that reach the internet, here as a fake NetworkManager on a stand-in
// system bus says, for the loopback link that every system's table has.
#include <gtest/gtest.h>

#include <vector>

#include "linux/bus_daemon.h"
#include "linux/bus_test_support.h"
#include "linux/fake_network_manager.h"
#include "platform/connectivity.h"
#include "platform/linux/connectivity_follower.h"
#include "platform/linux/link_key.h"

namespace pv::linuxnet {
namespace {

// Loopback is used because its name exists on any Linux system, so its key matches a real
// interface.
constexpr char kLoopback[] = "lo";

// Walks the enumeration the way a caller would: a null enumeration gives an empty list, and the
// walk stops at the first connection whose adapter id or connectivity cannot be read, keeping what
// it gathered.
std::vector<std::pair<TGuid, std::uint32_t>> Enumerate(INlmManager& manager) {
    std::vector<std::pair<TGuid, std::uint32_t>> found;
    std::unique_ptr<INlmConnections> connections = manager.GetNetworkConnections();
    if (!connections) return found;
    while (std::unique_ptr<INlmConnection> connection = connections->Next()) {
        TGuid adapter;
        std::uint32_t connectivity = 0;
        if (!connection->GetAdapterId(adapter) || !connection->GetConnectivity(connectivity)) break;
        found.emplace_back(adapter, connectivity);
    }
    return found;
}

TEST(ConnectivityService, NamesTheKeysOfLinksThatReachTheInternet) {
    linuxapp::test::TBusDaemon bus;
    ASSERT_FALSE(bus.Address().empty());
    // Held for the whole test, made before the manager that must reach this bus.
    const linuxapp::test::TSystemBusAddress systemBus(bus.Address());
    test::TFakeNetworkManager networkManager(bus);
    const std::string loopback = networkManager.AddDevice({kLoopback, "", kNetworkManagerConnectivityFull, 0});
    // Full connectivity but no interface of that name; the expected list shows such a device is
    // dropped.
    networkManager.AddDevice({"pvnc-absent0", "", kNetworkManagerConnectivityFull, 0});  // no such link here
    ASSERT_TRUE(networkManager.Start());

    // The manager follows changes asynchronously, so each expectation polls the enumeration until
    // it matches or RunUntil gives up.
    const std::unique_ptr<INlmManager> manager = DefaultService<IConnectivity>().CreateManager();
    ASSERT_NE(manager, nullptr);
    // Full IPv4 with IPv6 at zero maps to the IPv4 internet flag alone, on lo's key.
    const std::vector<std::pair<TGuid, std::uint32_t>> expected{{KeyFromName(kLoopback), kNlmConnectivityIpv4Internet}};
    EXPECT_TRUE(sni::test::RunUntil([&] { return Enumerate(*manager) == expected; }));

    networkManager.SetConnectivity(loopback, 0, kNetworkManagerConnectivityFull);
    const std::vector<std::pair<TGuid, std::uint32_t>> ipv6{{KeyFromName(kLoopback), kNlmConnectivityIpv6Internet}};
    EXPECT_TRUE(sni::test::RunUntil([&] { return Enumerate(*manager) == ipv6; }));

    // Both levels at zero: nothing reaches the internet and the enumeration becomes empty.
    networkManager.SetConnectivity(loopback, 0, 0);
    EXPECT_TRUE(sni::test::RunUntil([&] { return Enumerate(*manager).empty(); }));
}

// InternetConnections joins the answer with the interface table: names or indexes not in the table
// (gone0, 9) are dropped, and the result follows table order, so eth0 comes before wlan0.
TEST(ConnectivityService, InternetConnectionsTakeTheTablesKeys) {
    const std::vector<TNamedLink> table{{1, "lo", KeyFromName("lo")}, {2, "eth0", KeyFromName("eth0")},
                                        {3, "wlan0", KeyFromName("wlan0")}, {4, "ppp0", KeyFromName("ppp0")}};
    TInternetLinks byName;
    byName.FromNetworkManager = true;
    // {false, true} means IPv6 only, so eth0 gets the IPv6 flag; wlan0 has both and gets the two
    // flags ORed.
    byName.ByName = {{"wlan0", {true, true}}, {"eth0", {false, true}}, {"gone0", {true, false}}};
    byName.ByIndex = {{4, {true, false}}};  // not the answer while NetworkManager's is
    EXPECT_EQ(InternetConnections(byName, table),
              (std::vector<std::pair<TGuid, std::uint32_t>>{
                  {KeyFromName("eth0"), kNlmConnectivityIpv6Internet},
                  {KeyFromName("wlan0"), kNlmConnectivityIpv4Internet | kNlmConnectivityIpv6Internet}}));

    // FromNetworkManager stays false, so ByIndex is the answer and ByName is ignored; index 4 is
    // ppp0 in the table.
    TInternetLinks byIndex;
    byIndex.ByIndex = {{4, {true, false}}, {9, {true, true}}};
    byIndex.ByName = {{"eth0", {true, false}}};
    EXPECT_EQ(InternetConnections(byIndex, table),
              (std::vector<std::pair<TGuid, std::uint32_t>>{{KeyFromName("ppp0"), kNlmConnectivityIpv4Internet}}));
    // An empty answer yields no connections.
    EXPECT_TRUE(InternetConnections(TInternetLinks{}, table).empty());
}

}  // namespace
}  // namespace pv::linuxnet
