#pragma once
// Named mutexes of the session's namespace (the single-instance test).
#include <cstdint>
#include <string>

#include "platform/service.h"

namespace pv {

using MutexHandle = std::uintptr_t;  // 0 = none

class INamedMutex {
public:
    virtual ~INamedMutex() = default;
    // Opens an existing mutex with full access, not inheritable; 0 when there is none.
    virtual MutexHandle Open(const std::u16string& name) = 0;
    // Creates the mutex with default security, not initially owned; 0 on failure.
    virtual MutexHandle Create(const std::u16string& name) = 0;
    virtual void Close(MutexHandle handle) = 0;
};

inline INamedMutex& NamedMutex() { return Service<INamedMutex>::Get(); }

}  // namespace pv
