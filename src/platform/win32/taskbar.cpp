#include <windows.h>

#include "platform/monitors.h"
#include "platform/taskbar.h"
#include "platform/win32/dpi.h"
#include "platform/win32/late_bound.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

class Win32Taskbar : public ITaskbar {
public:
    int SmallIconSize() override {
        // The taskbar's window lives on the monitor whose DPI sizes the notification area's slots.
        HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
        std::uint32_t dpi = 0;
        if (tray != nullptr) dpi = Monitors().MonitorDpi(Monitors().MonitorFromWindow(reinterpret_cast<WindowHandle>(tray)));
        if (dpi == 0) dpi = SystemDpi();
        return SmallIconSizeForDpi(dpi);
    }
    int SmallIconSizeForDpi(std::uint32_t dpi) override {
        // Windows 10 1607 and later; before it the system DPI's metric is the only one.
        int size = 0;
        if (dpi != 0) size = user32::GetSystemMetricsForDpi(SM_CXSMICON, dpi);
        if (size <= 0) size = ::GetSystemMetrics(SM_CXSMICON);
        if (size <= 0) size = ::MulDiv(16, static_cast<int>(dpi != 0 ? dpi : SystemDpi()), USER_DEFAULT_SCREEN_DPI);
        return size;
    }
    bool LightTheme() override {
        DWORD value = 0;
        DWORD size = sizeof value;
        const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, W(kPersonalizeKey), W(kTaskbarLightValue),
                                              RRF_RT_REG_DWORD, nullptr, &value, &size);
        return status == ERROR_SUCCESS && value == 1;
    }
};

}  // namespace
}  // namespace win32

template <> ITaskbar& DefaultService<ITaskbar>() {
    static win32::Win32Taskbar s;
    return s;
}

}  // namespace pv
