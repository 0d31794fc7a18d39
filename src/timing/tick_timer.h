#pragma once
// The program's clock: a periodic multimedia timer event whose callback, on the system's timer
// thread, runs the period's work (the program reads the interface table there) and then posts a
// tick to a hidden window of the main thread; the window runs the tick handler there, one tick at
// a time.
#include <cstdint>
#include <functional>

#include "platform/types.h"
#include "platform/windowing.h"

namespace pv {

inline constexpr char16_t kTimerErrorPrefix[] = u"MyTimer: ";
inline constexpr char16_t kNotEnoughTimers[] = u"Not enough timers available";
inline constexpr std::uint32_t kTimerDefaultInterval = 1000;

// The work of each period, on the timer thread: true when the period's tick is to be posted. It
// never waits for the main thread; whatever it throws skips the period.
using TPeriodWork = std::function<bool()>;

class TTickTimer {
public:
    using TTimerEvent = std::function<void(TTickTimer&)>;

    // Without work every period posts its tick. The work is fixed for the timer's life: the timer
    // thread reads it while an event is armed.
    explicit TTickTimer(TPeriodWork work = nullptr);
    ~TTickTimer() noexcept;
    TTickTimer(const TTickTimer&) = delete;
    TTickTimer& operator=(const TTickTimer&) = delete;

    void SetEnabled(bool value);
    void SetInterval(std::uint32_t value);
    void SetOnTimer(TTimerEvent handler);
    // Arms the event anew, with the same interval, when the timer is on (after a resume from
    // sleep: an event the system let go of runs again). A handler that runs now is not disturbed.
    // When no new event can be had the old one stays, and the timer's error is raised.
    void Restart();

    bool Enabled() const { return Enabled_; }
    bool InHandler() const { return InHandler_; }
    WindowHandle Window() const { return Window_; }
    std::uint32_t Interval() const { return Interval_; }
    std::uint32_t TimerId() const { return TimerId_; }
    std::uint32_t PeriodMin() const { return PeriodMin_; }
    std::uint32_t PeriodMax() const { return PeriodMax_; }

    // The hidden window's events (main thread): true when handled.
    bool HandleWindowEvent(const WindowEvent& event);
    // The event's callback (timer thread). The user value is the timer.
    static void TimerCallback(std::uint32_t id, std::uintptr_t user) noexcept;

private:
    void Rearm();
    void KillEvent();
    std::uintptr_t CallbackUser() { return reinterpret_cast<std::uintptr_t>(this); }

    bool Enabled_ = false;
    bool InHandler_ = false;
    WindowHandle Window_ = 0;
    std::uint32_t Interval_ = kTimerDefaultInterval;
    std::uint32_t TimerId_ = 0;
    std::uint32_t PeriodMin_ = 0;
    std::uint32_t PeriodMax_ = 0;
    TTimerEvent OnTimer_;
    const TPeriodWork Work_;
};

}  // namespace pv
