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
        if (!Bind() || GetDevCaps_ == nullptr) return false;
        TIMECAPS tc{};
        if (GetDevCaps_(&tc, sizeof tc) != TIMERR_NOERROR) return false;
        periodMin = tc.wPeriodMin;
        periodMax = tc.wPeriodMax;
        return true;
    }
    void BeginPeriod(std::uint32_t period) override {
        if (Bind() && BeginPeriod_ != nullptr) BeginPeriod_(period);
    }
    void EndPeriod(std::uint32_t period) override {
        if (Bind() && EndPeriod_ != nullptr) EndPeriod_(period);
    }
    std::uint32_t SetEvent(std::uint32_t delay, std::uint32_t resolution, TimerEventCallback callback,
                           std::uintptr_t user, std::uint32_t flags) override {
        if (!Bind() || SetEvent_ == nullptr) return 0;
        auto* ctx = new EventContext{callback, user};
        const MMRESULT id = SetEvent_(delay, resolution, TimerProc, reinterpret_cast<DWORD_PTR>(ctx),
                                      flags | TIME_CALLBACK_FUNCTION);
        if (id == 0) {
            delete ctx;
            return 0;
        }
        std::lock_guard<std::mutex> lock(Mutex_);
        Contexts_[id] = ctx;
        return id;
    }
    void KillEvent(std::uint32_t id) override {
        if (!Bind() || KillEvent_ == nullptr) return;
        KillEvent_(id);  // with TIME_KILL_SYNCHRONOUS no callback of the event runs after this
        std::lock_guard<std::mutex> lock(Mutex_);
        auto it = Contexts_.find(id);
        if (it != Contexts_.end()) {
            delete it->second;
            Contexts_.erase(it);
        }
    }

private:
    bool Bind() {
        std::call_once(Once_, [this] {
            Module_ = LoadSystemLibrary(L"winmm.dll");  // kept for the life of the process
            GetDevCaps_ = GetProc<TimeGetDevCapsFn>(Module_, "timeGetDevCaps");
            BeginPeriod_ = GetProc<TimePeriodFn>(Module_, "timeBeginPeriod");
            EndPeriod_ = GetProc<TimePeriodFn>(Module_, "timeEndPeriod");
            SetEvent_ = GetProc<TimeSetEventFn>(Module_, "timeSetEvent");
            KillEvent_ = GetProc<TimeKillEventFn>(Module_, "timeKillEvent");
        });
        return Module_ != nullptr;
    }

    std::once_flag Once_;
    HMODULE Module_ = nullptr;
    TimeGetDevCapsFn GetDevCaps_ = nullptr;
    TimePeriodFn BeginPeriod_ = nullptr;
    TimePeriodFn EndPeriod_ = nullptr;
    TimeSetEventFn SetEvent_ = nullptr;
    TimeKillEventFn KillEvent_ = nullptr;
    std::mutex Mutex_;
    std::map<std::uint32_t, EventContext*> Contexts_;
};

}  // namespace
}  // namespace win32

template <> IMultimediaTimer& DefaultService<IMultimediaTimer>() {
    static win32::Win32MultimediaTimer s;
    return s;
}

}  // namespace pv
