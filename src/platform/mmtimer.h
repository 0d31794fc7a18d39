#pragma once
// The multimedia timer: periodic events whose callback runs on the system's timer thread.
#include <cstdint>

#include "platform/service.h"

namespace pv {

namespace mmt {
inline constexpr std::uint32_t kPeriodic = 0x0001;
// timeKillEvent waits until a running callback of the event has returned.
inline constexpr std::uint32_t kKillSynchronous = 0x0100;
}  // namespace mmt

// Runs on the timer thread: event identifier and the user value given to SetEvent.
using TimerEventCallback = void (*)(std::uint32_t id, std::uintptr_t user) noexcept;

class IMultimediaTimer {
public:
    virtual ~IMultimediaTimer() = default;
    // wPeriodMin and wPeriodMax of the timer device; false when they cannot be read.
    virtual bool GetDevCaps(std::uint32_t& periodMin, std::uint32_t& periodMax) = 0;
    virtual void BeginPeriod(std::uint32_t period) = 0;
    virtual void EndPeriod(std::uint32_t period) = 0;
    // Starts an event; 0 when it cannot be started.
    virtual std::uint32_t SetEvent(std::uint32_t delay, std::uint32_t resolution, TimerEventCallback callback,
                                   std::uintptr_t user, std::uint32_t flags) = 0;
    virtual void KillEvent(std::uint32_t id) = 0;
};

inline IMultimediaTimer& MultimediaTimer() { return Service<IMultimediaTimer>::Get(); }

}  // namespace pv
