// The connections' connectivity on Linux: one connection per link that reaches the internet, as
// NetworkManager says (else as the default routes say), keyed as the interface table keys links.
// The manager follows both sources on the main context of the thread that creates it; each
// enumeration takes the answer of that moment and the interface table's keys.
#include <memory>
#include <utility>
#include <vector>

#include "platform/connectivity.h"
#include "platform/linux/connectivity_follower.h"
#include "platform/linux/glib_handles.h"
#include "platform/linux/link_names.h"
#include "platform/linux/network_manager.h"

namespace pv {
namespace linuxnet {
namespace {

class TConnection : public INlmConnection {
public:
    TConnection(const TGuid& adapter, std::uint32_t connectivity) : Adapter_(adapter), Connectivity_(connectivity) {}
    bool GetAdapterId(TGuid& adapter) override {
        adapter = Adapter_;
        return true;
    }
    bool GetConnectivity(std::uint32_t& connectivity) override {
        connectivity = Connectivity_;
        return true;
    }

private:
    TGuid Adapter_;
    std::uint32_t Connectivity_;
};

class TConnections : public INlmConnections {
public:
    explicit TConnections(std::vector<std::pair<TGuid, std::uint32_t>> connections) : Connections_(std::move(connections)) {}
    std::unique_ptr<INlmConnection> Next() override {
        if (Next_ >= Connections_.size()) return nullptr;
        const auto& [adapter, connectivity] = Connections_[Next_++];
        return std::make_unique<TConnection>(adapter, connectivity);
    }

private:
    std::vector<std::pair<TGuid, std::uint32_t>> Connections_;
    std::size_t Next_ = 0;
};

class TLinuxNlmManager : public INlmManager {
public:
    TLinuxNlmManager(std::unique_ptr<TConnectivityFollower> follower, std::unique_ptr<ILinkNames> names)
        : Follower_(std::move(follower)), Names_(std::move(names)) {}

    std::unique_ptr<INlmConnections> GetNetworkConnections() override {
        const TInternetLinks internet = Follower_->Current();
        // No link reaches the internet: the table need not be read.
        if (internet.ByName.empty() && internet.ByIndex.empty())
            return std::make_unique<TConnections>(std::vector<std::pair<TGuid, std::uint32_t>>{});
        if (!Names_->Read(Links_)) return nullptr;
        return std::make_unique<TConnections>(InternetConnections(internet, Links_));
    }

private:
    std::unique_ptr<TConnectivityFollower> Follower_;
    std::unique_ptr<ILinkNames> Names_;
    std::vector<TNamedLink> Links_;
};

class TLinuxConnectivity : public IConnectivity {
public:
    std::unique_ptr<INlmManager> CreateManager() override {
        const glib::TConnection systemBus = ConnectToSystemBus();
        GMainContext* context = g_main_context_get_thread_default();
        if (context == nullptr) context = g_main_context_default();
        auto follower = std::make_unique<TConnectivityFollower>(systemBus.get(), std::make_unique<TRouteWatch>(), context);
        return std::make_unique<TLinuxNlmManager>(std::move(follower), SystemLinkNames());
    }
};

}  // namespace
}  // namespace linuxnet

template <>
IConnectivity& DefaultService<IConnectivity>() {
    static linuxnet::TLinuxConnectivity service;
    return service;
}

}  // namespace pv
