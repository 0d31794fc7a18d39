// The multimedia timer of winmm.dll, bound at run time from the system folder.
#include <windows.h>

#include <mmsystem.h>

#include <map>
#include <mutex>

#include "platform/mmtimer.h"
#include "platform/win32/system_dll.h"

namespace pv {
namespace win32 {
namespace {

using TimeGetDevCapsFn = MMRESULT(WINAPI*)(LPTIMECAPS, UINT);
using TimePeriodFn = MMRESULT(WINAPI*)(UINT);
using TimeSetEventFn = MMRESULT(WINAPI*)(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT);
using TimeKillEventFn = MMRESULT(WINAPI*)(UINT);

// The program's callback travels in the event's user value together with its own user value.
struct EventContext {
    TimerEventCallback callback;
    std::uintptr_t user;
};

void CALLBACK TimerProc(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* ctx = reinterpret_cast<EventContext*>(user);
    ctx->callback(id, ctx->user);
}

class Win32MultimediaTimer : public IMultimediaTimer {
public:
    bool GetDevCaps(std::uint32_t& periodMin, std::uint32_t& periodMax) override {
        if (!Bind() || getDevCaps_ == nullptr) return false;
        TIMECAPS tc{};
        if (getDevCaps_(&tc, sizeof tc) != TIMERR_NOERROR) return false;
        periodMin = tc.wPeriodMin;
        periodMax = tc.wPeriodMax;
        return true;
    }
    void BeginPeriod(std::uint32_t period) override {
        if (Bind() && beginPeriod_ != nullptr) beginPeriod_(period);
    }
    void EndPeriod(std::uint32_t period) override {
        if (Bind() && endPeriod_ != nullptr) endPeriod_(period);
    }
    std::uint32_t SetEvent(std::uint32_t delay, std::uint32_t resolution, TimerEventCallback callback,
                           std::uintptr_t user, std::uint32_t flags) override {
        if (!Bind() || setEvent_ == nullptr) return 0;
        auto* ctx = new EventContext{callback, user};
        const MMRESULT id = setEvent_(delay, resolution, TimerProc, reinterpret_cast<DWORD_PTR>(ctx),
                                      flags | TIME_CALLBACK_FUNCTION);
        if (id == 0) {
            delete ctx;
            return 0;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        contexts_[id] = ctx;
        return id;
    }
    void KillEvent(std::uint32_t id) override {
        if (!Bind() || killEvent_ == nullptr) return;
        killEvent_(id);  // with TIME_KILL_SYNCHRONOUS no callback of the event runs after this
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = contexts_.find(id);
        if (it != contexts_.end()) {
            delete it->second;
            contexts_.erase(it);
        }
    }

private:
    bool Bind() {
        std::call_once(once_, [this] {
            module_ = LoadSystemLibrary(L"winmm.dll");  // kept for the life of the process
            getDevCaps_ = GetProc<TimeGetDevCapsFn>(module_, "timeGetDevCaps");
            beginPeriod_ = GetProc<TimePeriodFn>(module_, "timeBeginPeriod");
            endPeriod_ = GetProc<TimePeriodFn>(module_, "timeEndPeriod");
            setEvent_ = GetProc<TimeSetEventFn>(module_, "timeSetEvent");
            killEvent_ = GetProc<TimeKillEventFn>(module_, "timeKillEvent");
        });
        return module_ != nullptr;
    }

    std::once_flag once_;
    HMODULE module_ = nullptr;
    TimeGetDevCapsFn getDevCaps_ = nullptr;
    TimePeriodFn beginPeriod_ = nullptr;
    TimePeriodFn endPeriod_ = nullptr;
    TimeSetEventFn setEvent_ = nullptr;
    TimeKillEventFn killEvent_ = nullptr;
    std::mutex mutex_;
    std::map<std::uint32_t, EventContext*> contexts_;
};

}  // namespace
}  // namespace win32

template <> IMultimediaTimer& DefaultService<IMultimediaTimer>() {
    static win32::Win32MultimediaTimer s;
    return s;
}

}  // namespace pv
