#pragma once
// TConnectivityMap: which adapters' connections reach the internet, as the Network List Manager sees them.
// A refresh rebuilds the list of adapter keys with their internet flags; lookups go by interface
// key. Everything runs on the main thread.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/connectivity.h"

namespace pv {

class TConnectivityMap {
public:
    // The manager object is created on first use (Connect, or the first refresh): creating it
    // starts the system's COM server, which nothing needs before the first connectivity pass.
    explicit TConnectivityMap(IConnectivity& connectivity = Connectivity()) : Connectivity_(connectivity) {}
    ~TConnectivityMap() noexcept;
    TConnectivityMap(const TConnectivityMap&) = delete;
    TConnectivityMap& operator=(const TConnectivityMap&) = delete;

    // Creates the manager object unless that was tried already; when it fails, Failed is set and
    // every lookup answers false.
    void Connect();
    // Rebuilds the adapter list from the current connections. Does nothing when Failed.
    void Refresh();
    // Whether the adapter with this key (compared without regard to case) has an internet
    // connection; false when Failed, when the list is empty, or when the adapter is not in it.
    bool IsInternet(std::u16string_view key) const;
    // The same for a key already in upper case (the form every interface key has): no case mapping.
    bool IsInternetUpper(const std::u16string& upperKey) const;

    // Whether the manager object could not be created (tried first when it was not yet).
    bool Failed() {
        Connect();
        return Failed_;
    }
    // Upper-case adapter key -> internet flag. Empty when Failed.
    const std::unordered_map<std::u16string, bool>& Adapters() const { return Adapters_; }

private:
    IConnectivity& Connectivity_;
    bool Connected_ = false;  // creating the manager was tried
    bool Failed_ = false;
    std::unordered_map<std::u16string, bool> Adapters_;
    std::unique_ptr<INlmManager> Manager_;
};

}  // namespace pv
