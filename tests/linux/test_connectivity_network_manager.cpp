// The connectivity follower with a fake NetworkManager on a stand-in system bus and fake default
// routes: NetworkManager's answer while it is there, the routes' while it is not, signals from
// anyone but NetworkManager's owner ignored.
#include <gtest/gtest.h>

#include <memory>

#include "linux/bus_daemon.h"
#include "linux/bus_test_support.h"
#include "linux/fake_network_manager.h"
#include "platform/linux/connectivity_follower.h"

namespace pv::linuxnet {
namespace {

using sni::test::RunFor;
using sni::test::RunUntil;
using test::TFakeDevice;

// kLimited and kNone are two other connectivity levels; the tests rely only on neither being
// kFull.
constexpr std::uint32_t kFull = kNetworkManagerConnectivityFull;
constexpr std::uint32_t kLimited = 3;
constexpr std::uint32_t kNone = 1;
// Per-link flags in the order {IPv4, IPv6}: kV4 reaches the internet over IPv4 alone.
constexpr TLinkInternet kV4{true, false};
constexpr TLinkInternet kV6{false, true};
constexpr TLinkInternet kBoth{true, true};
// How long a test runs the main loop so that replies, errors or signals it does not wait for can
// still arrive.
constexpr int kQuietMs = 200;

// Default routes as the test sets them; it tells the follower of a change as the watch would.
class TFakeRoutes : public IDefaultRouteSource {
public:
    // Held by the fixture and reached by reference, so the test sees Start and Stop and can change
    // links after the follower owns its TFakeRoutes.
    struct TState {
        TDefaultRouteLinks Links;
        std::function<void()> Changed;
        int Starts = 0;
        bool Following = false;
    };
    explicit TFakeRoutes(TState& state) : State_(state) {}
    // Starts is counted so a test can tell a fresh route watch from one kept running; the callback
    // is kept for ChangeRoutes to call.
    int Start(GMainContext*, std::function<void()> changed) override {
        ++State_.Starts;
        State_.Following = true;
        State_.Changed = std::move(changed);
        return 0;
    }
    // Dropping the callback makes later ChangeRoutes calls silent, as a stopped watch would be.
    void Stop() noexcept override {
        State_.Following = false;
        State_.Changed = nullptr;
    }
    const TDefaultRouteLinks& Links() const override { return State_.Links; }

private:
    TState& State_;
};

class NetworkManagerConnectivity : public testing::Test {
protected:
    // The NetworkManager double is built on Bus_, which is declared first and so exists before it.
    NetworkManagerConnectivity() : Manager_(Bus_) {}

    // Every test begins with one default route on link index 7 reaching IPv4, the answer expected
    // whenever the routes are followed.
    void SetUp() override {
        ASSERT_FALSE(Bus_.Address().empty());
        Client_ = Bus_.Connect();
        ASSERT_TRUE(Client_);
        Routes_.Links = {{7, kV4}};
    }

    // The follower, made once the fake's starting devices are in place.
    void Follow() {
        // Each test decides when to call this: most after adding devices and starting
        // NetworkManager, some before it starts or never.
        Follower_ = std::make_unique<TConnectivityFollower>(Client_.get(), std::make_unique<TFakeRoutes>(Routes_),
                                                            g_main_context_default());
    }
    // Spins the default main context until the follower's answer switches to NetworkManager's, or
    // RunUntil gives up.
    bool AnswersFromNetworkManager() {
        return RunUntil([&] { return Follower_->Current().FromNetworkManager; });
    }
    // Passes only for NetworkManager's answer, so an equal map from another source does not count;
    // an empty expected map means no link reaches the internet.
    bool NamesBecome(const std::map<std::string, TLinkInternet>& expected) {
        return RunUntil([&] {
            const TInternetLinks current = Follower_->Current();
            return current.FromNetworkManager && current.ByName == expected;
        });
    }
    // Mimics the route watch: new links first, then the callback, fired only while the follower is
    // following routes.
    void ChangeRoutes(TDefaultRouteLinks links) {
        Routes_.Links = std::move(links);
        if (Routes_.Changed) Routes_.Changed();
    }

    linuxapp::test::TBusDaemon Bus_;
    test::TFakeNetworkManager Manager_;
    glib::TConnection Client_;
    TFakeRoutes::TState Routes_;
    std::unique_ptr<TConnectivityFollower> Follower_;
};

// eth0 full on IPv4 only gives kV4, wlan0 full on IPv6 gives kV6, the modem full on both counts
// under both its names, and docker0 and lo reach nothing.
TEST_F(NetworkManagerConnectivity, EachDeviceWithFullConnectivityReachesTheInternet) {
    Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    Manager_.AddDevice({"wlan0", "wlan0", kLimited, kFull});
    Manager_.AddDevice({"ttyUSB0", "ppp0", kFull, kFull});  // a modem: both names are its links
    Manager_.AddDevice({"docker0", "", kLimited, kLimited});
    Manager_.AddDevice({"lo", "", 0, 0});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    // Straight after construction, before any reply, the follower already answers from the routes
    // with link 7.
    EXPECT_TRUE(Routes_.Following) << "the routes answer until NetworkManager has";
    EXPECT_EQ(Follower_->Current().ByIndex, (TDefaultRouteLinks{{7, kV4}}));

    EXPECT_TRUE(NamesBecome({{"eth0", kV4}, {"wlan0", kV6}, {"ttyUSB0", kBoth}, {"ppp0", kBoth}}));
    // Once NetworkManager's answer is in, the route watch is stopped and the follower reports it
    // is no longer following routes.
    EXPECT_FALSE(Routes_.Following) << "NetworkManager's answer replaces the routes'";
    EXPECT_FALSE(Follower_->FollowingRoutes());
}

TEST_F(NetworkManagerConnectivity, FollowsPropertiesChanged) {
    const std::string eth0 = Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    const std::string wlan0 = Manager_.AddDevice({"wlan0", "wlan0", kNone, kNone});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    ASSERT_TRUE(NamesBecome({{"eth0", kV4}}));

    // eth0 dropped to limited leaves no device at full, so the name map becomes empty.
    Manager_.SetConnectivity(eth0, kLimited, kNone);
    EXPECT_TRUE(NamesBecome({}));
    Manager_.SetConnectivity(wlan0, kFull, kFull);
    EXPECT_TRUE(NamesBecome({{"wlan0", kBoth}}));
    Manager_.SetConnectivity(eth0, kNone, kFull);
    EXPECT_TRUE(NamesBecome({{"eth0", kV6}, {"wlan0", kBoth}}));
}

TEST_F(NetworkManagerConnectivity, ReadsInvalidatedPropertiesAgain) {
    const std::string eth0 = Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    ASSERT_TRUE(NamesBecome({{"eth0", kV4}}));
    // The change is announced as invalidated, so kV6 can only show up if the follower reads the
    // properties again.
    Manager_.InvalidateConnectivity(eth0, kNone, kFull);
    EXPECT_TRUE(NamesBecome({{"eth0", kV6}}));
}

TEST_F(NetworkManagerConnectivity, AnUnreadableDeviceDoesNotHoldTheOthers) {
    Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    // wlan0's properties cannot be read; that failure must neither keep eth0 out nor leave the
    // routes followed.
    TFakeDevice unreadable{"wlan0", "wlan0", kFull, kFull};
    unreadable.Unreadable = true;
    Manager_.AddDevice(unreadable);
    ASSERT_TRUE(Manager_.Start());
    Follow();
    EXPECT_TRUE(NamesBecome({{"eth0", kV4}}));
    EXPECT_FALSE(Routes_.Following);
}

TEST_F(NetworkManagerConnectivity, RoutesAnswerWhenTheDeviceListFails) {
    Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    Manager_.FailDeviceList(true);
    ASSERT_TRUE(Manager_.Start());
    Follow();
    // First wait for the one device-list request to be made, then give its error time to come
    // back.
    ASSERT_TRUE(RunUntil([&] { return Manager_.DeviceListCalls() == 1; }));
    RunFor(kQuietMs);  // the error on its way back
    // A failed device list leaves the routes answering, still with link 7.
    EXPECT_FALSE(Follower_->Current().FromNetworkManager);
    EXPECT_TRUE(Routes_.Following);
    EXPECT_EQ(Follower_->Current().ByIndex, (TDefaultRouteLinks{{7, kV4}}));
}

TEST_F(NetworkManagerConnectivity, FollowsDevicesAddedAndRemoved) {
    Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    ASSERT_TRUE(NamesBecome({{"eth0", kV4}}));

    // The string AddDevice returns names the device, used again here to remove it.
    const std::string usb = Manager_.AddDevice({"usb0", "usb0", kNone, kFull});
    EXPECT_TRUE(NamesBecome({{"eth0", kV4}, {"usb0", kV6}}));
    Manager_.RemoveDevice(usb);
    EXPECT_TRUE(NamesBecome({{"eth0", kV4}}));
    EXPECT_FALSE(Routes_.Following);
}

TEST_F(NetworkManagerConnectivity, RoutesAnswerWhileNetworkManagerIsAway) {
    Manager_.AddDevice({"eth0", "eth0", kFull, kNone});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    ASSERT_TRUE(NamesBecome({{"eth0", kV4}}));

    // Losing NetworkManager switches back to routes: the watch is started anew, so Starts reaches
    // 2, and ByName is cleared.
    Manager_.Stop();
    ASSERT_TRUE(RunUntil([&] { return !Follower_->Current().FromNetworkManager; }));
    EXPECT_TRUE(Routes_.Following);
    EXPECT_EQ(Routes_.Starts, 2) << "a new read of the routes when NetworkManager went";
    EXPECT_EQ(Follower_->Current().ByIndex, (TDefaultRouteLinks{{7, kV4}}));
    EXPECT_TRUE(Follower_->Current().ByName.empty());
    // Route changes reach the follower synchronously here: Current is read without running the
    // loop.
    ChangeRoutes({{3, kV6}});
    EXPECT_EQ(Follower_->Current().ByIndex, (TDefaultRouteLinks{{3, kV6}}));

    // Back with what changed meanwhile.
    Manager_.AddDevice({"wlan0", "wlan0", kFull, kFull});
    ASSERT_TRUE(Manager_.Start());
    EXPECT_TRUE(NamesBecome({{"eth0", kV4}, {"wlan0", kBoth}}));
    EXPECT_FALSE(Routes_.Following);
}

TEST_F(NetworkManagerConnectivity, WithoutNetworkManagerTheRoutesAnswer) {
    // Nothing owns NetworkManager's name here, so after the quiet time the routes still answer.
    Follow();
    RunFor(kQuietMs);
    const TInternetLinks current = Follower_->Current();
    EXPECT_FALSE(current.FromNetworkManager);
    EXPECT_EQ(current.ByIndex, (TDefaultRouteLinks{{7, kV4}}));
    ChangeRoutes({});
    EXPECT_TRUE(Follower_->Current().ByIndex.empty());

    // NetworkManager starting late takes over.
    Manager_.AddDevice({"eth0", "eth0", kNone, kFull});
    ASSERT_TRUE(Manager_.Start());
    EXPECT_TRUE(NamesBecome({{"eth0", kV6}}));
}

TEST_F(NetworkManagerConnectivity, WithoutSystemBusTheRoutesAnswer) {
    // A null connection means no bus at all; the routes answer at once, without running the loop.
    Follower_ = std::make_unique<TConnectivityFollower>(nullptr, std::make_unique<TFakeRoutes>(Routes_),
                                                        g_main_context_default());
    EXPECT_TRUE(Routes_.Following);
    EXPECT_EQ(Follower_->Current().ByIndex, (TDefaultRouteLinks{{7, kV4}}));
}

TEST_F(NetworkManagerConnectivity, IgnoresSignalsOfOtherSenders) {
    const std::string eth0 = Manager_.AddDevice({"eth0", "eth0", kNone, kNone});
    const std::string wlan0 = Manager_.AddDevice({"wlan0", "wlan0", kFull, kNone});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    ASSERT_TRUE(NamesBecome({{"wlan0", kV4}}));

    // Another part of the process listening to every sender on the same connection: the spoofs
    // then reach the connection, and only the follower's own check keeps them out.
    const guint everySender = g_dbus_connection_signal_subscribe(
        Client_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) {}, nullptr,
        nullptr);
    // A second client sends signals shaped like NetworkManager's: eth0 at full on both, wlan0
    // removed, an unknown device added. None of them may change the answer.
    const glib::TConnection spoof = Bus_.Connect();
    ASSERT_TRUE(spoof);
    test::EmitConnectivityChanged(spoof.get(), eth0, kFull, kFull);
    test::EmitDeviceListSignal(spoof.get(), "DeviceRemoved", wlan0);
    test::EmitDeviceListSignal(spoof.get(), "DeviceAdded", "/org/freedesktop/NetworkManager/Devices/99");
    // The owner's own change after the spoofs: once it is seen, the spoofs were handled too.
    Manager_.SetConnectivity(wlan0, kFull, kFull);
    EXPECT_TRUE(NamesBecome({{"wlan0", kBoth}}));
    // Extra time for any late spoof; the map must still hold wlan0 alone.
    RunFor(kQuietMs);
    EXPECT_EQ(Follower_->Current().ByName, (std::map<std::string, TLinkInternet>{{"wlan0", kBoth}}));
    // The catch-all subscription is removed before Client_ is destroyed with the fixture.
    g_dbus_connection_signal_unsubscribe(Client_.get(), everySender);
}

// Names the kernel could not have, such as one containing '/', an empty one, one longer than a
// kernel interface name or "..", are left out; the modem's valid second name ppp0 still counts.
TEST_F(NetworkManagerConnectivity, NamesNoKernelCouldGiveAreLeftOut) {
    Manager_.AddDevice({"bad/name", "ppp0", kFull, kNone});
    Manager_.AddDevice({"", "", kFull, kNone});
    Manager_.AddDevice({"this-name-is-too-long", "..", kFull, kNone});
    ASSERT_TRUE(Manager_.Start());
    Follow();
    EXPECT_TRUE(NamesBecome({{"ppp0", kV4}}));
}

}  // namespace
}  // namespace pv::linuxnet
