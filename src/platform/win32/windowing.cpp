#include <windows.h>

#include "platform/win32/handler_window.h"
#include "platform/windowing.h"

namespace pv {
namespace win32 {
namespace {

// Other processes find the program's windows by their class names: never renamed.
constexpr wchar_t kTrayIconClass[] = L"PulsivoTrayIconWindow";
constexpr wchar_t kUtilityClass[] = L"PulsivoUtilWindow";

HWND AsWindow(WindowHandle h) { return reinterpret_cast<HWND>(h); }

const wchar_t* ClassOf(HiddenWindowKind kind) {
    return kind == HiddenWindowKind::TrayIcon ? kTrayIconClass : kUtilityClass;
}

class Win32Windowing : public IWindowing {
public:
    WindowHandle CreateHiddenWindow(HiddenWindowKind kind, MessageHandler handler) override {
        // The timer's window only receives what is posted to it; a tray icon's must be top-level,
        // for the shell's broadcasts.
        if (kind == HiddenWindowKind::Utility)
            return reinterpret_cast<WindowHandle>(CreateMessageOnlyWindow(ClassOf(kind), std::move(handler)));
        return reinterpret_cast<WindowHandle>(CreateHandlerWindow(ClassOf(kind), std::move(handler)));
    }
    void DestroyHiddenWindow(WindowHandle window) override { DestroyHandlerWindow(AsWindow(window)); }
    std::intptr_t DefaultAnswer(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) override {
        return ::DefWindowProcW(AsWindow(window), message, wParam, lParam);
    }
    bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) override {
        return ::SetTimer(AsWindow(window), id, intervalMs, nullptr) != 0;
    }
    void StopTimer(WindowHandle window, std::uintptr_t id) override { ::KillTimer(AsWindow(window), id); }
    bool PostMsg(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        return ::PostMessageW(AsWindow(window), message, wParam, lParam) != FALSE;
    }
    bool SetForegroundWindow(WindowHandle window) override { return ::SetForegroundWindow(AsWindow(window)) != FALSE; }
};

}  // namespace
}  // namespace win32

template <> IWindowing& DefaultService<IWindowing>() {
    static win32::Win32Windowing s;
    return s;
}

}  // namespace pv
