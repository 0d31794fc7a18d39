#pragma once
// The current user's part of the registry (the Run key of the log-on start), and the log-on start
// of a system that keeps it elsewhere.
#include <cstdint>
#include <string>

#include "platform/service.h"

namespace pv {

using RegKeyHandle = std::uintptr_t;  // 0 = none

class IUserRegistry {
public:
    virtual ~IUserRegistry() = default;
    // Opens a key under HKEY_CURRENT_USER for reading and writing, creating it when asked; 0 on failure.
    virtual RegKeyHandle OpenKey(const std::u16string& path, bool create) = 0;
    virtual void CloseKey(RegKeyHandle key) = 0;
    virtual bool ValueExists(RegKeyHandle key, const std::u16string& name) = 0;
    virtual bool DeleteValue(RegKeyHandle key, const std::u16string& name) = 0;
    // Writes a REG_SZ value.
    virtual bool WriteString(RegKeyHandle key, const std::u16string& name, const std::u16string& value) = 0;

    // A system that keeps the program's start at log-on in a place of its own (a Linux desktop's
    // autostart entry) says so and answers the two calls below; the others keep the Run key's value.
    virtual bool KeepsLogonStartElsewhere() const { return false; }
    // Whether the program's log-on start entry exists.
    virtual bool LogonStartExists() { return false; }
    // Writes the entry anew (it starts the running executable without its settings window) or
    // removes it; false when that failed.
    virtual bool SetLogonStart(bool /*enable*/) { return false; }
};

inline IUserRegistry& UserRegistry() { return Service<IUserRegistry>::Get(); }

}  // namespace pv
