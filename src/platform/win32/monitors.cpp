#include <windows.h>

#include "platform/monitors.h"

namespace pv {
namespace win32 {
namespace {

TRect FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class Win32Monitors : public IMonitors {
public:
    bool GetCursorPos(TPoint& pos) override {
        POINT p{};
        if (!::GetCursorPos(&p)) return false;
        pos = {p.x, p.y};
        return true;
    }
    MonitorHandle MonitorFromPoint(TPoint pt) override {
        return reinterpret_cast<MonitorHandle>(::MonitorFromPoint(POINT{pt.X, pt.Y}, MONITOR_DEFAULTTONEAREST));
    }
    MonitorHandle MonitorFromWindow(WindowHandle window) override {
        return reinterpret_cast<MonitorHandle>(
            ::MonitorFromWindow(reinterpret_cast<HWND>(window), MONITOR_DEFAULTTONEAREST));
    }
    bool MonitorInfo(MonitorHandle monitor, TMonitorInfo& info) override {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (monitor == 0 || !::GetMonitorInfoW(reinterpret_cast<HMONITOR>(monitor), &mi)) return false;
        info.Bounds = FromRect(mi.rcMonitor);
        info.WorkArea = FromRect(mi.rcWork);
        return true;
    }
};

}  // namespace
}  // namespace win32

template <> IMonitors& DefaultService<IMonitors>() {
    static win32::Win32Monitors s;
    return s;
}

}  // namespace pv
