#include <windows.h>

#include "platform/monitors.h"
#include "platform/win32/dpi.h"
#include "platform/win32/system_dll.h"

namespace pv {
namespace win32 {
namespace {

TRect FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kMdtEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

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
    std::uint32_t MonitorDpi(MonitorHandle monitor) override {
        // shcore.dll exists from Windows 8.1 on; bound once, from System32.
        static const auto getDpi = GetProc<GetDpiForMonitorFn>(LoadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
        UINT x = 0;
        UINT y = 0;
        if (getDpi != nullptr && monitor != 0 &&
            SUCCEEDED(getDpi(reinterpret_cast<HMONITOR>(monitor), kMdtEffectiveDpi, &x, &y)) && x != 0)
            return x;
        return SystemDpi();
    }
};

}  // namespace
}  // namespace win32

template <> IMonitors& DefaultService<IMonitors>() {
    static win32::Win32Monitors s;
    return s;
}

}  // namespace pv
