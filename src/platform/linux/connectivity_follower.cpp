#include "platform/linux/connectivity_follower.h"

#include "platform/connectivity.h"

namespace pv::linuxnet {

TConnectivityFollower::TConnectivityFollower(GDBusConnection* systemBus, std::unique_ptr<IDefaultRouteSource> routes,
                                             GMainContext* context)
    : Context_(context), Routes_(std::move(routes)) {
    // The routes answer at once; NetworkManager takes over once it has said what it knows.
    Update();
    if (systemBus != nullptr) NetworkManager_ = std::make_unique<TNetworkManagerWatch>(systemBus, [this] { Update(); });
}

TConnectivityFollower::~TConnectivityFollower() noexcept {
    NetworkManager_.reset();
    Routes_->Stop();
}

TInternetLinks TConnectivityFollower::Current() const {
    std::lock_guard<std::mutex> lock(Lock_);
    return Current_;
}

void TConnectivityFollower::Update() {
    TInternetLinks current;
    if (NetworkManager_ && NetworkManager_->Ready()) {
        if (FollowingRoutes_) Routes_->Stop();
        FollowingRoutes_ = false;
        current.FromNetworkManager = true;
        current.ByName = NetworkManager_->Links();
    } else {
        // A routing socket that cannot be opened leaves no link with internet; the next change of
        // NetworkManager's state tries again.
        if (!FollowingRoutes_) FollowingRoutes_ = Routes_->Start(Context_, [this] { Update(); }) == 0;
        if (FollowingRoutes_) current.ByIndex = Routes_->Links();
    }
    std::lock_guard<std::mutex> lock(Lock_);
    Current_ = std::move(current);
}

std::vector<std::pair<TGuid, std::uint32_t>> InternetConnections(const TInternetLinks& internet,
                                                                 const std::vector<TNamedLink>& links) {
    std::vector<std::pair<TGuid, std::uint32_t>> connections;
    for (const TNamedLink& link : links) {
        TLinkInternet found;
        if (internet.FromNetworkManager) {
            if (const auto it = internet.ByName.find(link.Name); it != internet.ByName.end()) found = it->second;
        } else if (const auto it = internet.ByIndex.find(link.Index); it != internet.ByIndex.end()) {
            found = it->second;
        }
        const std::uint32_t bits = (found.Ipv4 ? kNlmConnectivityIpv4Internet : kNlmConnectivityDisconnected) |
                                   (found.Ipv6 ? kNlmConnectivityIpv6Internet : kNlmConnectivityDisconnected);
        if (bits != kNlmConnectivityDisconnected) connections.emplace_back(link.Key, bits);
    }
    return connections;
}

}  // namespace pv::linuxnet
