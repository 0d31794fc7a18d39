// Periodic and one-shot timer events on Linux. Each event has a thread of its own that sleeps to
// absolute CLOCK_MONOTONIC deadlines (clock_nanosleep with TIMER_ABSTIME), so periods do not drift
// with the time the callbacks take.
//
// The timer resolution needs no raising on Linux: high-resolution timers wake a sleeper at its
// deadline whatever the other processes ask for, so BeginPeriod and EndPeriod do nothing.
#include "platform/linux/mmtimer.h"

#include <time.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/mmtimer.h"

namespace pv {
namespace linuxsys {
namespace {

constexpr std::uint32_t kPeriodMinMs = 1;
// As the multimedia timer of Windows: 1000 s.
constexpr std::uint32_t kPeriodMaxMs = 1000000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t NowNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Sleeps until the deadline has passed; a signal only makes it sleep again.
void SleepUntil(std::int64_t deadline) {
    const timespec at{static_cast<time_t>(deadline / kNanosecondsPerSecond),
                      static_cast<long>(deadline % kNanosecondsPerSecond)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// One event, shared by its thread and the timer (which drops it when the event is killed).
struct TTimerEvent {
    std::uint32_t Id = 0;
    TimerEventCallback Callback = nullptr;
    std::uintptr_t User = 0;
    std::int64_t DelayNs = 0;
    std::int64_t FirstDeadline = 0;  // the delay counts from the SetEvent call
    bool Periodic = false;

    std::mutex Mutex;
    std::condition_variable Idle;
    bool Killed = false;
    bool Running = false;
    std::thread::id Runner;
};

void RunEvent(const std::shared_ptr<TTimerEvent>& event) noexcept {
    {
        std::lock_guard<std::mutex> lock(event->Mutex);
        event->Runner = std::this_thread::get_id();
    }
    std::int64_t deadline = event->FirstDeadline;
    for (;;) {
        SleepUntil(deadline);
        {
            std::lock_guard<std::mutex> lock(event->Mutex);
            if (event->Killed) return;
            event->Running = true;
        }
        event->Callback(event->Id, event->User);
        {
            std::lock_guard<std::mutex> lock(event->Mutex);
            event->Running = false;
            event->Idle.notify_all();
            if (event->Killed || !event->Periodic) return;
        }
        deadline = NextDeadline(deadline, event->DelayNs, NowNanoseconds());
    }
}

class LinuxMultimediaTimer : public IMultimediaTimer {
public:
    bool GetDevCaps(std::uint32_t& periodMin, std::uint32_t& periodMax) override {
        periodMin = kPeriodMinMs;
        periodMax = kPeriodMaxMs;
        return true;
    }
    void BeginPeriod(std::uint32_t) override {}
    void EndPeriod(std::uint32_t) override {}

    // The resolution is what the deadlines already are (a wake-up at the deadline): not used.
    std::uint32_t SetEvent(std::uint32_t delay, std::uint32_t, TimerEventCallback callback, std::uintptr_t user,
                           std::uint32_t flags) override {
        if (callback == nullptr || delay < kPeriodMinMs || delay > kPeriodMaxMs) return 0;
        auto event = std::make_shared<TTimerEvent>();
        event->Callback = callback;
        event->User = user;
        event->DelayNs = static_cast<std::int64_t>(delay) * kNanosecondsPerMillisecond;
        event->Periodic = (flags & mmt::kPeriodic) != 0;
        event->FirstDeadline = NowNanoseconds() + event->DelayNs;

        std::lock_guard<std::mutex> lock(Mutex_);
        event->Id = FreeId();
        try {
            // The event's first callback may run before this returns: it gets its id from the event.
            std::thread(RunEvent, event).detach();
        } catch (const std::system_error&) {
            return 0;  // no thread to be had
        }
        Events_[event->Id] = event;
        return event->Id;
    }

    // Returns when no callback of the event runs any more or will run; from the event's own
    // callback it only stops the event (waiting there would wait for itself).
    void KillEvent(std::uint32_t id) override {
        std::shared_ptr<TTimerEvent> event;
        {
            std::lock_guard<std::mutex> lock(Mutex_);
            auto it = Events_.find(id);
            if (it == Events_.end()) return;
            event = it->second.lock();
            Events_.erase(it);
        }
        if (!event) return;  // a one-shot event that has run and ended
        std::unique_lock<std::mutex> lock(event->Mutex);
        event->Killed = true;
        if (event->Runner == std::this_thread::get_id()) return;
        event->Idle.wait(lock, [&] { return !event->Running; });
    }

private:
    // An id that no live event has, never 0. Called under Mutex_.
    std::uint32_t FreeId() {
        for (auto it = Events_.begin(); it != Events_.end();) {
            it = it->second.expired() ? Events_.erase(it) : std::next(it);
        }
        do {
            ++LastId_;
        } while (LastId_ == 0 || Events_.count(LastId_) != 0);
        return LastId_;
    }

    std::mutex Mutex_;
    std::map<std::uint32_t, std::weak_ptr<TTimerEvent>> Events_;
    std::uint32_t LastId_ = 0;
};

}  // namespace

std::int64_t NextDeadline(std::int64_t deadline, std::int64_t period, std::int64_t now) noexcept {
    deadline += period;
    if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
    return deadline;
}

}  // namespace linuxsys

template <> IMultimediaTimer& DefaultService<IMultimediaTimer>() {
    static linuxsys::LinuxMultimediaTimer s;
    return s;
}

}  // namespace pv
