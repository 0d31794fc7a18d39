#pragma once
// Read-only access to keys of the machine's registry (HKEY_LOCAL_MACHINE). A key is opened for
// reading only and never created.
#include <string>
#include <vector>

#include "platform/service.h"

namespace pv {

// Where the IP stack lists its interfaces, one subkey per interface named by its key.
inline constexpr char16_t kTcpipInterfacesKey[] = u"SYSTEM\\CurrentControlSet\\services\\Tcpip\\Parameters\\Interfaces";

class IRegistryReader {
public:
    virtual ~IRegistryReader() = default;
    // The names of the subkeys of HKEY_LOCAL_MACHINE\<path>, in the registry's order. False when the
    // key cannot be opened for reading (names is then left untouched). When it opens, names is
    // replaced by every name read before the enumeration ended; an error ends it early.
    virtual bool SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) = 0;
};

inline IRegistryReader& RegistryReader() { return Service<IRegistryReader>::Get(); }

}  // namespace pv
