#pragma once
// The Network List Manager: the current network connections, each with the adapter it uses and its
// connectivity. The calls mirror the system's own (create the manager, enumerate the connections,
// one connection at a time, then its adapter and its connectivity), so that every point at which
// the system can fail is one the caller sees.
#include <cstdint>
#include <memory>

#include "platform/if_table.h"
#include "platform/service.h"

namespace pv {

// Connectivity bits (NLM_CONNECTIVITY) that mean the connection reaches the internet.
inline constexpr std::uint32_t kNlmConnectivityDisconnected = 0x0000;
inline constexpr std::uint32_t kNlmConnectivityIpv4Internet = 0x0040;
inline constexpr std::uint32_t kNlmConnectivityIpv6Internet = 0x0400;

// One connection; released when the object is destroyed.
class INlmConnection {
public:
    virtual ~INlmConnection() = default;
    virtual bool GetAdapterId(TGuid& adapter) = 0;
    virtual bool GetConnectivity(std::uint32_t& connectivity) = 0;
};

// An enumerator of the current connections; released when the object is destroyed.
class INlmConnections {
public:
    virtual ~INlmConnections() = default;
    // The next connection; none when the call fails or no connection is left.
    virtual std::unique_ptr<INlmConnection> Next() = 0;
};

// The manager object; released when the object is destroyed.
class INlmManager {
public:
    virtual ~INlmManager() = default;
    // The enumerator of the current connections; none when the call fails.
    virtual std::unique_ptr<INlmConnections> GetNetworkConnections() = 0;
};

class IConnectivity {
public:
    virtual ~IConnectivity() = default;
    // Creates the manager object (on the thread that uses it); none when creation fails.
    virtual std::unique_ptr<INlmManager> CreateManager() = 0;
};

inline IConnectivity& Connectivity() { return Service<IConnectivity>::Get(); }

}  // namespace pv
