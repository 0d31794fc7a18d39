// The route follower against the kernel: a veth pair whose near end lives in a network namespace
// of the test (the far end in a second one), default routes added and removed through the near
// end there. The machine's own routing tables are never touched: the follower's sockets are
// opened on a thread inside the test's namespace. Skips itself where it may not create namespaces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "linux/veth_pair.h"
#include "platform/linux/route_watch.h"

namespace pv::linuxnet {
namespace {

using test::RunProgram;

constexpr char kPrefix[] = "pvnc";
constexpr int kWaitMs = 5000;
constexpr int kQuietMs = 300;

// Two namespaces and a veth pair between them; all removed at the end.
class TRoutedNamespace {
public:
    TRoutedNamespace() {
        const std::string id = std::to_string(::getpid() % 100000);
        Near_ = std::string(kPrefix) + "-" + id + "n";
        Far_ = std::string(kPrefix) + "-" + id + "f";
        Link_ = std::string(kPrefix) + id + "a";
        Peer_ = std::string(kPrefix) + id + "b";
    }
    ~TRoutedNamespace() {
        RunProgram({"ip", "netns", "del", Near_});
        RunProgram({"ip", "netns", "del", Far_});
    }
    TRoutedNamespace(const TRoutedNamespace&) = delete;
    TRoutedNamespace& operator=(const TRoutedNamespace&) = delete;

    std::string Create() {
        if (::geteuid() != 0) return "needs root to create network namespaces";
        for (const std::string& name : {Near_, Far_}) {
            RunProgram({"ip", "netns", "del", name});  // left over from a test that was killed
            if (!RunProgram({"ip", "netns", "add", name})) return "cannot create network namespace " + name;
        }
        if (!RunProgram({"ip", "-n", Near_, "link", "add", Link_, "type", "veth", "peer", "name", Peer_, "netns", Far_}) ||
            !RunProgram({"ip", "-n", Near_, "link", "set", Link_, "up"}) ||
            !RunProgram({"ip", "-n", Far_, "link", "set", Peer_, "up"}))
            return "cannot create the veth pair " + Link_;
        return {};
    }

    // `ip` with these arguments inside the near namespace.
    bool Ip(std::initializer_list<std::string> arguments) const {
        std::vector<std::string> command{"ip", "-n", Near_};
        command.insert(command.end(), arguments);
        return RunProgram(command);
    }

    // Runs `work` on a thread inside the near namespace.
    bool InNear(const std::function<void()>& work) const { return linuxnet::test::RunInNamespace(Near_, work); }

    const std::string& Link() const { return Link_; }

private:
    std::string Near_, Far_, Link_, Peer_;
};

class RouteWatchLive : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = Namespace_.Create(); !why.empty()) GTEST_SKIP() << why;
        Context_ = g_main_context_new();
        int started = -1;
        ASSERT_TRUE(Namespace_.InNear([&] {
            Index_ = static_cast<std::int32_t>(::if_nametoindex(Namespace_.Link().c_str()));
            started = Watch_.Start(Context_, [this] { ++Changes_; });
        }));
        ASSERT_EQ(started, 0);
        ASSERT_GT(Index_, 0);
    }
    void TearDown() override {
        Watch_.Stop();
        if (Context_ != nullptr) g_main_context_unref(Context_);
    }

    bool RunUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!g_main_context_iteration(Context_, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void RunFor(int milliseconds) { RunUntil([] { return false; }, milliseconds); }

    TDefaultRouteLinks Only(TLinkInternet internet) const { return {{Index_, internet}}; }

    TRoutedNamespace Namespace_;
    GMainContext* Context_ = nullptr;
    TRouteWatch Watch_;
    std::int32_t Index_ = 0;
    int Changes_ = 0;
};

TEST_F(RouteWatchLive, FollowsDefaultRoutesThroughTheLink) {
    EXPECT_TRUE(Watch_.Links().empty()) << "a new namespace has no default route";

    ASSERT_TRUE(Namespace_.Ip({"route", "add", "default", "dev", Namespace_.Link()}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links() == Only({true, false}); }));
    EXPECT_EQ(Changes_, 1);

    ASSERT_TRUE(Namespace_.Ip({"-6", "route", "add", "default", "dev", Namespace_.Link()}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links() == Only({true, true}); }));

    ASSERT_TRUE(Namespace_.Ip({"route", "del", "default", "dev", Namespace_.Link()}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links() == Only({false, true}); }));

    ASSERT_TRUE(Namespace_.Ip({"-6", "route", "del", "default", "dev", Namespace_.Link()}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links().empty(); }));
    EXPECT_EQ(Changes_, 4);
}

TEST_F(RouteWatchLive, DefaultRouteInAnotherTable) {
    ASSERT_TRUE(Namespace_.Ip({"route", "add", "default", "dev", Namespace_.Link(), "table", "1234"}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links() == Only({true, false}); }));
}

TEST_F(RouteWatchLive, OtherRoutesCauseNoDump) {
    RunFor(kQuietMs);  // the link's own notifications of its start
    const std::uint64_t dumps = Watch_.Dumps();
    ASSERT_TRUE(Namespace_.Ip({"route", "add", "198.51.100.0/24", "dev", Namespace_.Link()}));
    RunFor(kQuietMs);
    EXPECT_EQ(Watch_.Dumps(), dumps);
    EXPECT_TRUE(Watch_.Links().empty());
}

// Notifications beyond the socket's buffer are lost (the kernel reports ENOBUFS): the default route
// added last is then known from a new dump only.
TEST_F(RouteWatchLive, LostNotificationsAreMadeUpByADump) {
    constexpr int kRoutes = 4000;
    const std::string batch = ::testing::TempDir() + "pvnc-routes-" + std::to_string(::getpid());
    {
        std::ofstream out(batch);
        for (int i = 0; i < kRoutes; ++i)
            out << "route add 10." << (i / 250) << "." << (i % 250) << ".0/24 dev " << Namespace_.Link() << "\n";
        out << "route add default dev " << Namespace_.Link() << "\n";
    }
    const bool added = Namespace_.Ip({"-batch", batch});
    std::remove(batch.c_str());
    ASSERT_TRUE(added);
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links() == Only({true, false}); }));
}

TEST_F(RouteWatchLive, LinkRemovedTakesItsRoutes) {
    ASSERT_TRUE(Namespace_.Ip({"route", "add", "default", "dev", Namespace_.Link()}));
    ASSERT_TRUE(RunUntil([&] { return Watch_.Links() == Only({true, false}); }));
    // The kernel drops the link's IPv4 routes without a route message: the link's message tells.
    ASSERT_TRUE(Namespace_.Ip({"link", "del", Namespace_.Link()}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links().empty(); }));
}

TEST_F(RouteWatchLive, LinkDownTakesItsRoutes) {
    ASSERT_TRUE(Namespace_.Ip({"route", "add", "default", "dev", Namespace_.Link()}));
    ASSERT_TRUE(RunUntil([&] { return Watch_.Links() == Only({true, false}); }));
    ASSERT_TRUE(Namespace_.Ip({"link", "set", Namespace_.Link(), "down"}));
    EXPECT_TRUE(RunUntil([&] { return Watch_.Links().empty(); }));
}

}  // namespace
}  // namespace pv::linuxnet
