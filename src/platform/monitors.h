#pragma once
// The mouse cursor and the monitors.
#include <cstdint>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

using MonitorHandle = std::uintptr_t;  // 0 = none

struct TMonitorInfo {
    TRect Bounds;    // the whole monitor
    TRect WorkArea;  // without the taskbar and docked bars
};

class IMonitors {
public:
    virtual ~IMonitors() = default;
    // The cursor's position on the screen now; false when it cannot be read.
    virtual bool GetCursorPos(TPoint& pos) = 0;
    // The monitor nearest to the point (MONITOR_DEFAULTTONEAREST); 0 when there is none.
    virtual MonitorHandle MonitorFromPoint(TPoint pt) = 0;
    // The monitor that holds most of the window (nearest when it holds none); 0 when none.
    virtual MonitorHandle MonitorFromWindow(WindowHandle window) = 0;
    // Bounds and work area of a monitor; false when the monitor is unknown.
    virtual bool MonitorInfo(MonitorHandle monitor, TMonitorInfo& info) = 0;
    // The monitor's effective DPI (96 = 100 %); the system DPI where the system cannot tell a
    // monitor's own (before Windows 8.1) or the monitor is unknown.
    virtual std::uint32_t MonitorDpi(MonitorHandle monitor) = 0;
};

inline IMonitors& Monitors() { return Service<IMonitors>::Get(); }

}  // namespace pv
