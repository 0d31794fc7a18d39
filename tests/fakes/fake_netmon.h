#pragma once
// In-memory Network List Manager and machine registry for the native tests, with failures that
// can be injected at every call the program makes.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/connectivity.h"
#include "platform/registry.h"

namespace pv::fake {

class FakeConnectivity : public IConnectivity {
public:
    struct Connection {
        TGuid adapter;
        std::uint32_t connectivity = kNlmConnectivityDisconnected;
        bool failAdapterId = false;
        bool failConnectivity = false;
    };
    std::unique_ptr<INlmManager> CreateManager() override;

    // The current connections, in enumeration order.
    std::vector<Connection> connections;
    bool failCreate = false;
    bool failEnumerate = false;  // GetNetworkConnections fails
    int failNextAt = -1;         // Next fails when asked for the connection at this position

    int creates = 0;
    int enumerations = 0;  // successful GetNetworkConnections calls
    int adapterIdCalls = 0;
    int connectivityCalls = 0;
    // Objects handed out and not yet released.
    int liveManagers = 0;
    int liveEnumerators = 0;
    int liveConnections = 0;
};

class FakeRegistryReader : public IRegistryReader {
public:
    bool SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) override;

    // Keys that exist, by path, with their subkey names in order.
    std::map<std::u16string, std::vector<std::u16string>> keys;
    // The enumeration fails after this many names (-1: never).
    int failAfter = -1;
    int reads = 0;  // every call, opened or not
};

FakeConnectivity& Nlm();
FakeRegistryReader& Registry();
void ResetNetmonFakes();

}  // namespace pv::fake
