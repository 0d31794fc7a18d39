#include <windows.h>

#include <memory>

#include "platform/errors.h"
#include "platform/win32/application.h"
#include "platform/win32/wstr.h"
#include "platform/windowing.h"

namespace pv {
namespace win32 {
namespace {

constexpr wchar_t kUtilityClass[] = L"PulsivoUtilWindow";

struct UtilityWindow {
    MessageHandler handler;
    bool created = false;  // messages of the creation itself get the default handling
};

LRESULT CALLBACK UtilityWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<UtilityWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete self;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (self == nullptr || !self->created || !self->handler) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // A copy: the handler may release its own window while it runs.
    MessageHandler handler = self->handler;
    try {
        return handler(message, wParam, lParam);
    } catch (...) {
        ReportException();
        return 0;
    }
}

void RegisterUtilityClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = UtilityWndProc;
        wc.hInstance = Instance();
        wc.lpszClassName = kUtilityClass;
        return ::RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

class Win32Windowing : public IWindowing {
public:
    WindowHandle AllocateHWnd(MessageHandler handler) override {
        RegisterUtilityClass();
        auto state = std::make_unique<UtilityWindow>(UtilityWindow{std::move(handler), false});
        // A real top-level window that is never shown (it also receives broadcasts), not message-only.
        HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, kUtilityClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      Instance(), state.get());
        if (hwnd == nullptr) return 0;
        state->created = true;
        state.release();  // owned by the window from now on; freed at WM_NCDESTROY
        return reinterpret_cast<WindowHandle>(hwnd);
    }
    void DeallocateHWnd(WindowHandle window) override {
        if (window != 0) ::DestroyWindow(reinterpret_cast<HWND>(window));
    }
    bool PostMsg(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override {
        return ::PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
    }
    std::intptr_t DefWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) override {
        return ::DefWindowProcW(reinterpret_cast<HWND>(window), message, wParam, lParam);
    }
    std::uint32_t RegisterMsg(const std::u16string& name) override {
        return ::RegisterWindowMessageW(W(name));
    }
    bool SetForegroundWindow(WindowHandle window) override {
        return ::SetForegroundWindow(reinterpret_cast<HWND>(window)) != FALSE;
    }
    bool ShowWindow(WindowHandle window, int command) override {
        return ::ShowWindow(reinterpret_cast<HWND>(window), command) != FALSE;
    }
};

}  // namespace
}  // namespace win32

template <> IWindowing& DefaultService<IWindowing>() {
    static win32::Win32Windowing s;
    return s;
}

}  // namespace pv
