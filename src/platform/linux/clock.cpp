// The steady clock on Linux: CLOCK_MONOTONIC (the time the computer slept does not count).
#include <time.h>

#include "platform/clock.h"

namespace pv {
namespace linuxsys {
namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
constexpr std::uint64_t kNanosecondsPerMicrosecond = 1000;

class LinuxClock : public IClock {
public:
    std::uint64_t NowMicroseconds() noexcept override {
        timespec now{};
        // Cannot fail for CLOCK_MONOTONIC with a valid pointer.
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::uint64_t>(now.tv_sec) * kMicrosecondsPerSecond +
               static_cast<std::uint64_t>(now.tv_nsec) / kNanosecondsPerMicrosecond;
    }
};

}  // namespace
}  // namespace linuxsys

template <> IClock& DefaultService<IClock>() {
    static linuxsys::LinuxClock c;
    return c;
}

}  // namespace pv
