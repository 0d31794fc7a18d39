#pragma once
// The program's clock: a periodic multimedia timer event whose callback, on the system's timer
// thread, reads the interface table into a copy of its own, hands that copy over as the snapshot
// and posts a tick to a hidden window of the main thread; the window runs the tick handler there,
// one tick at a time.
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/types.h"

namespace pv {

inline constexpr char16_t kTimerErrorPrefix[] = u"MyTimer: ";
inline constexpr char16_t kNotEnoughTimers[] = u"Not enough timers available";
inline constexpr std::uint32_t kTimerDefaultInterval = 1000;

class TMyTimer {
public:
    using TTimerEvent = std::function<void(TMyTimer&)>;

    TMyTimer();
    ~TMyTimer() noexcept;
    TMyTimer(const TMyTimer&) = delete;
    TMyTimer& operator=(const TMyTimer&) = delete;

    void SetEnabled(bool value);
    void SetInterval(std::uint32_t value);
    void SetOnTimer(TTimerEvent handler);

    bool Enabled() const { return Enabled_; }
    bool InHandler() const { return InHandler_; }
    WindowHandle Window() const { return Window_; }
    std::uint32_t Interval() const { return Interval_; }
    std::uint32_t TimerId() const { return TimerId_; }
    std::uint32_t PeriodMin() const { return PeriodMin_; }
    std::uint32_t PeriodMax() const { return PeriodMax_; }

    // The hidden window's handler (main thread).
    std::intptr_t TimerWindowProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // The event's callback (timer thread). The user value is the hidden window.
    static void TimerCallback(std::uint32_t id, std::uintptr_t user) noexcept;

private:
    void Rearm();
    void KillEvent();

    bool Enabled_ = false;
    bool InHandler_ = false;
    WindowHandle Window_ = 0;
    std::uint32_t Interval_ = kTimerDefaultInterval;
    std::uint32_t TimerId_ = 0;
    std::uint32_t PeriodMin_ = 0;
    std::uint32_t PeriodMax_ = 0;
    TTimerEvent OnTimer_;
};

// The busy flag: set for the whole of a sampling pass; while it is set the timer thread starts no
// read of the interface table, hands nothing over and posts no tick.
bool IsBusy();

// Held by the sampling pass for its whole run: takes the snapshot exclusively and sets the busy
// flag; clears the flag and gives the snapshot back on every exit path. The timer thread reads the
// table outside this lock, so the pass never waits for the system call; it only tries the lock to
// hand its copy over and skips its period when it is taken, so it never waits for the main thread.
class TSnapshotPass {
public:
    TSnapshotPass();
    ~TSnapshotPass() noexcept;
    TSnapshotPass(const TSnapshotPass&) = delete;
    TSnapshotPass& operator=(const TSnapshotPass&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace pv
