#pragma once
// Which links reach the internet on Linux, kept current: NetworkManager's answer while it runs
// (and has said what it knows), else the default routes'. Both are followed on the main context of
// the thread that makes the follower; the current answer is read from any thread.
#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/if_table.h"
#include "platform/linux/network_manager.h"
#include "platform/linux/route_watch.h"

namespace pv::linuxnet {

// The links that reach the internet, by name (NetworkManager's answer) or by index (the routes').
struct TInternetLinks {
    bool FromNetworkManager = false;
    std::map<std::string, TLinkInternet> ByName;
    TDefaultRouteLinks ByIndex;
};

class TConnectivityFollower {
public:
    // `systemBus` may be null (no system bus): the routes alone answer then.
    TConnectivityFollower(GDBusConnection* systemBus, std::unique_ptr<IDefaultRouteSource> routes, GMainContext* context);
    ~TConnectivityFollower() noexcept;
    TConnectivityFollower(const TConnectivityFollower&) = delete;
    TConnectivityFollower& operator=(const TConnectivityFollower&) = delete;

    // A copy of the current answer; any thread.
    TInternetLinks Current() const;
    // Whether the default routes are being followed (NetworkManager is not answering).
    bool FollowingRoutes() const { return FollowingRoutes_; }

private:
    // Takes the answer of whichever source answers now (main context).
    void Update();

    GMainContext* Context_;
    std::unique_ptr<IDefaultRouteSource> Routes_;
    bool FollowingRoutes_ = false;
    std::unique_ptr<TNetworkManagerWatch> NetworkManager_;
    mutable std::mutex Lock_;  // guards Current_ only; held for copies, never across a system call
    TInternetLinks Current_;
};

// One link of the interface table: its index, its name and its key.
struct TNamedLink {
    std::int32_t Index = 0;
    std::string Name;
    TGuid Key;
};

// The interface table's links, as the connectivity service names them.
class ILinkNames {
public:
    virtual ~ILinkNames() = default;
    // False when the table cannot be read.
    virtual bool Read(std::vector<TNamedLink>& links) = 0;
};

// The key and the connectivity bits (kNlmConnectivity*) of every link of `links` that reaches the
// internet, in the table's order.
std::vector<std::pair<TGuid, std::uint32_t>> InternetConnections(const TInternetLinks& internet,
                                                                 const std::vector<TNamedLink>& links);

}  // namespace pv::linuxnet
