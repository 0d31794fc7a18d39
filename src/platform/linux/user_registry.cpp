// Linux has no registry. Every call fails cleanly: no key opens, so the log-on start reads as off
// and writing it does nothing (log-on start on Linux is a desktop entry, not a registry value).
#include "platform/user_registry.h"

namespace pv {
namespace linuxsys {
namespace {

class LinuxUserRegistry : public IUserRegistry {
public:
    RegKeyHandle OpenKey(const std::u16string&, bool) override { return 0; }
    void CloseKey(RegKeyHandle) override {}
    bool ValueExists(RegKeyHandle, const std::u16string&) override { return false; }
    bool DeleteValue(RegKeyHandle, const std::u16string&) override { return false; }
    bool WriteString(RegKeyHandle, const std::u16string&, const std::u16string&) override { return false; }
};

}  // namespace
}  // namespace linuxsys

template <> IUserRegistry& DefaultService<IUserRegistry>() {
    static linuxsys::LinuxUserRegistry s;
    return s;
}

}  // namespace pv
