#pragma once
// Facts about the running system and the process.
#include <cstdint>

#include "platform/service.h"

namespace pv {

// The oldest Windows major version the program runs on (6 = Vista, 7, 8).
inline constexpr std::uint32_t kMinOsMajorVersion = 6;

class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // Major version of the operating system as the manifest lets it be read (6 = Windows 7/8).
    virtual std::uint32_t OsMajorVersion() const = 0;
    // Whether the program can run on this system: by default, a Windows version of at least
    // kMinOsMajorVersion. A system whose version numbers mean something else says so itself.
    virtual bool Supported() const { return OsMajorVersion() >= kMinOsMajorVersion; }
    // dwNumberOfProcessors of GetSystemInfo.
    virtual std::uint32_t NumberOfProcessors() const = 0;
    // Asks the system to trim the process's working set.
    virtual void TrimWorkingSet() = 0;
};

inline ISystemInfo& SystemInfo() { return Service<ISystemInfo>::Get(); }

}  // namespace pv
