#include "platform/win32/handler_window.h"

#include "platform/errors.h"
#include "platform/win32/instance.h"

namespace pv::win32 {

namespace {

struct HandlerWindow {
    MessageHandler handler;
};

LRESULT CALLBACK HandlerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HandlerWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY && self != nullptr) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete self;
        self = nullptr;
    }
    if (self == nullptr || !self->handler) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // A copy: the handler may release its own window while it runs.
    MessageHandler handler = self->handler;
    try {
        return handler(hwnd, message, wParam, lParam);
    } catch (...) {
        ReportException();
        return 0;
    }
}

bool RegisterHandlerClass(const wchar_t* className, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HandlerWndProc;
    wc.hInstance = Instance();
    wc.hIcon = icon;
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateWithHandler(const wchar_t* className, MessageHandler handler, const wchar_t* title, HICON classIcon,
                       HWND parent) {
    if (!RegisterHandlerClass(className, classIcon)) return nullptr;
    HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, className, title, WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                                  Instance(), nullptr);
    if (hwnd == nullptr) return nullptr;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new HandlerWindow{std::move(handler)}));
    return hwnd;
}

}  // namespace

HWND CreateHandlerWindow(const wchar_t* className, MessageHandler handler, const wchar_t* title, HICON classIcon) {
    return CreateWithHandler(className, std::move(handler), title, classIcon, nullptr);
}

HWND CreateMessageOnlyWindow(const wchar_t* className, MessageHandler handler) {
    return CreateWithHandler(className, std::move(handler), L"", nullptr, HWND_MESSAGE);
}

void DestroyHandlerWindow(HWND hwnd) noexcept {
    if (hwnd == nullptr || !::IsWindow(hwnd)) return;
    delete reinterpret_cast<HandlerWindow*>(::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0));
    ::DestroyWindow(hwnd);
}

}  // namespace pv::win32
