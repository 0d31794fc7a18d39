#include <windows.h>

#include "platform/win32/handler_window.h"
#include "platform/win32/wstr.h"
#include "platform/windowing.h"

namespace pv {
namespace win32 {
namespace {

constexpr wchar_t kUtilityClass[] = L"PulsivoUtilWindow";

class Win32Windowing : public IWindowing {
public:
    WindowHandle AllocateHWnd(MessageHandler handler) override {
        return reinterpret_cast<WindowHandle>(CreateHandlerWindow(kUtilityClass, std::move(handler)));
    }
    void DeallocateHWnd(WindowHandle window) override { DestroyHandlerWindow(reinterpret_cast<HWND>(window)); }
    bool PostMsg(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override {
        return ::PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
    }
    std::intptr_t DefWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) override {
        return ::DefWindowProcW(reinterpret_cast<HWND>(window), message, wParam, lParam);
    }
    bool SetForegroundWindow(WindowHandle window) override {
        return ::SetForegroundWindow(reinterpret_cast<HWND>(window)) != FALSE;
    }
};

}  // namespace
}  // namespace win32

template <> IWindowing& DefaultService<IWindowing>() {
    static win32::Win32Windowing s;
    return s;
}

}  // namespace pv
