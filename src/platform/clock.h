#pragma once
// A steady clock: how much time passed between two reads of the interface table.
#include <cstdint>

#include "platform/service.h"

namespace pv {

class IClock {
public:
    virtual ~IClock() = default;
    // Microseconds since an arbitrary start; never goes back. Safe from any thread, never waits.
    // Whether the time the computer slept counts differs between systems: nothing may rely on it.
    virtual std::uint64_t NowMicroseconds() noexcept = 0;
};

inline IClock& Clock() { return Service<IClock>::Get(); }

}  // namespace pv
