// The connections' connectivity on Linux. Until NetworkManager is asked, the manager is there and
// reports no connection: no interface shows internet, and no period reports a failure.
#include <memory>

#include "platform/connectivity.h"

namespace pv {
namespace linuxnet {
namespace {

class TNoConnections : public INlmConnections {
public:
    std::unique_ptr<INlmConnection> Next() override { return nullptr; }
};

class TConnectionlessManager : public INlmManager {
public:
    std::unique_ptr<INlmConnections> GetNetworkConnections() override { return std::make_unique<TNoConnections>(); }
};

class TLinuxConnectivity : public IConnectivity {
public:
    std::unique_ptr<INlmManager> CreateManager() override { return std::make_unique<TConnectionlessManager>(); }
};

}  // namespace
}  // namespace linuxnet

template <>
IConnectivity& DefaultService<IConnectivity>() {
    static linuxnet::TLinuxConnectivity service;
    return service;
}

}  // namespace pv
