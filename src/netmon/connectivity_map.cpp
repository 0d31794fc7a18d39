#include "netmon/connectivity_map.h"

#include "netmon/interface_table.h"
#include "base/text.h"

namespace pv {

void TConnectivityMap::Connect() {
    if (Connected_) return;
    Connected_ = true;
    Manager_ = Connectivity_.CreateManager();
    Failed_ = Manager_ == nullptr;
}

TConnectivityMap::~TConnectivityMap() noexcept {
    Adapters_.clear();
    Manager_.reset();
}

void TConnectivityMap::Refresh() {
    Connect();
    if (Failed_) return;
    Adapters_.clear();
    std::unique_ptr<INlmConnections> connections = Manager_->GetNetworkConnections();
    if (!connections) return;
    for (;;) {
        std::unique_ptr<INlmConnection> connection = connections->Next();
        if (!connection) break;  // failed, or no connection left: the enumeration is complete
        TGuid adapter;
        std::uint32_t connectivity = 0;
        // A failing connection ends the whole refresh; what was collected so far stays.
        if (!connection->GetAdapterId(adapter) || !connection->GetConnectivity(connectivity)) break;
        const bool internet =
            (connectivity & (kNlmConnectivityIpv4Internet | kNlmConnectivityIpv6Internet)) != 0;
        // A second connection on the same adapter does not replace the first one's flag.
        Adapters_.emplace(UpperCaseText(GuidToString(adapter)), internet);
    }
}

bool TConnectivityMap::IsInternetUpper(const std::u16string& upperKey) const {
    if (Failed_ || Adapters_.empty()) return false;
    const auto it = Adapters_.find(upperKey);
    return it != Adapters_.end() && it->second;
}

bool TConnectivityMap::IsInternet(std::u16string_view key) const {
    if (Failed_ || Adapters_.empty()) return false;
    return IsInternetUpper(UpperCaseText(key));
}

}  // namespace pv
