#include "timing/tick_timer.h"

#include "platform/errors.h"
#include "platform/mmtimer.h"
#include "platform/windowing.h"

namespace pv {

TTickTimer::TTickTimer(TPeriodWork work) : Work_(std::move(work)) {
    IMultimediaTimer& mm = MultimediaTimer();
    if (!mm.GetDevCaps(PeriodMin_, PeriodMax_)) {
        PeriodMin_ = 0;
        PeriodMax_ = 0;
    }
    mm.BeginPeriod(PeriodMin_);
    Interval_ = kTimerDefaultInterval;
    Window_ = Windowing().CreateHiddenWindow(
        HiddenWindowKind::Utility,
        [this](const WindowEvent& event) { return HandleWindowEvent(event); });
}

TTickTimer::~TTickTimer() noexcept {
    OnTimer_ = nullptr;
    MultimediaTimer().EndPeriod(PeriodMin_);
    Enabled_ = false;
    // The owner switches the timer off first; an event still running would outlive its window.
    KillEvent();
    Windowing().DestroyHiddenWindow(Window_);
    Window_ = 0;
}

void TTickTimer::SetEnabled(bool value) {
    if (value == Enabled_) return;
    Enabled_ = value;
    Rearm();
}

void TTickTimer::SetInterval(std::uint32_t value) {
    if (value == Interval_) return;
    if (value < PeriodMin_) {
        Interval_ = PeriodMin_;
    } else if (value > PeriodMax_) {
        Interval_ = PeriodMax_;
    } else {
        Interval_ = value;
    }
    Rearm();
}

void TTickTimer::SetOnTimer(TTimerEvent handler) {
    OnTimer_ = std::move(handler);
    Rearm();
}

void TTickTimer::Restart() {
    if (!Enabled_ || Interval_ == 0 || !OnTimer_) return;
    // The new event first: when it cannot be had, the old one stays (it may well be running).
    const std::uint32_t fresh = MultimediaTimer().SetEvent(Interval_, Interval_, &TTickTimer::TimerCallback, CallbackUser(),
                                                           mmt::kPeriodic | mmt::kKillSynchronous);
    if (fresh == 0) throw EOutOfResources(std::u16string(kTimerErrorPrefix) + kNotEnoughTimers);
    KillEvent();
    // A tick of the old event still queued no longer matches and is dropped. A handler that runs
    // now (in a nested message loop) is still running.
    TimerId_ = fresh;
}

void TTickTimer::KillEvent() {
    if (TimerId_ == 0) return;
    // Armed with TIME_KILL_SYNCHRONOUS: when this returns no callback of the event runs any more.
    MultimediaTimer().KillEvent(TimerId_);
    // A tick of the killed event that is still queued no longer matches and is dropped.
    TimerId_ = 0;
}

void TTickTimer::Rearm() {
    if (Interval_ == 0 || !Enabled_ || !OnTimer_) {
        KillEvent();
        return;
    }
    // The new event is armed before the old one is killed, so that the timer's thread always has
    // one: winmm may end its thread with its last event and start another for the next (Wine does,
    // and keeps the ended thread's stack mapped). A tick of the old event still queued no longer
    // matches and is dropped.
    const std::uint32_t old = TimerId_;
    TimerId_ = MultimediaTimer().SetEvent(Interval_, Interval_, &TTickTimer::TimerCallback, CallbackUser(),
                                          mmt::kPeriodic | mmt::kKillSynchronous);
    InHandler_ = false;
    if (old != 0) MultimediaTimer().KillEvent(old);  // synchronous: no callback of it runs after this
    if (TimerId_ == 0) throw EOutOfResources(std::u16string(kTimerErrorPrefix) + kNotEnoughTimers);
}

void TTickTimer::TimerCallback(std::uint32_t id, std::uintptr_t user) noexcept {
    // The event is killed synchronously before the timer goes: the timer outlives every callback.
    const TTickTimer& timer = *reinterpret_cast<const TTickTimer*>(user);
    try {
        if (timer.Work_ && !timer.Work_()) return;  // the period is skipped
        Windowing().PostTick(timer.Window_, id);
    } catch (...) {
        // Nothing may leave the timer thread.
    }
}

bool TTickTimer::HandleWindowEvent(const WindowEvent& event) {
    if (event.Kind == WindowEventKind::Tick && TimerId_ != 0 && event.TimerId == TimerId_) {
        if (InHandler_) return true;  // a tick while the handler runs is dropped
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{InHandler_};
        InHandler_ = true;
        if (OnTimer_) {
            TTimerEvent handler = OnTimer_;  // the handler may replace OnTimer
            handler(*this);
        }
        return true;
    }
    // Never destroyed by a close request: the ticks would stop.
    return event.Kind == WindowEventKind::CloseRequest;
}

}  // namespace pv
