#include "platform/win32/application.h"

#include <shellapi.h>

#include "platform/win32/handler_window.h"
#include "platform/win32/instance.h"
#include "platform/win32/wstr.h"

namespace pv {

template <> IApplication& DefaultService<IApplication>() { return win32::TheApplication(); }

namespace win32 {

namespace {
constexpr wchar_t kOwnerClass[] = L"PulsivoOwner";
}

Win32Application& TheApplication() {
    static Win32Application app;
    return app;
}

void Win32Application::SetTitle(const std::u16string& title) {
    Title_ = title;
    if (Owner_ != nullptr) ::SetWindowTextW(Owner_, W(Title_));
}

WindowHandle Win32Application::OwnerWindow() const { return reinterpret_cast<WindowHandle>(Owner_); }

void Win32Application::CreateOwnerWindow() {
    if (Owner_ != nullptr) return;
    // A never-shown top-level window: owner of the main window, shell requests and tray menus. Its
    // destruction would leave a process with icons that nobody can reach: like every window of the
    // main thread, it survives a close request (platform/win32/window_watch.h).
    Owner_ = CreateHandlerWindow(
        kOwnerClass,
        [](HWND hwnd, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProcW(hwnd, m, w, l); },
        W(Title_), ::LoadIconW(Instance(), MAKEINTRESOURCEW(1)));
}

void Win32Application::DestroyOwnerWindow() noexcept {
    DestroyHandlerWindow(Owner_);
    Owner_ = nullptr;
}

std::u16string Win32Application::ExePath() const {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return U(buf.c_str(), n);
        buf.resize(buf.size() * 2);
    }
}

std::vector<std::u16string> Win32Application::Arguments() const {
    std::vector<std::u16string> args;
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) return args;
    for (int i = 1; i < argc; ++i) args.push_back(U(argv[i]));
    ::LocalFree(argv);
    return args;
}

}  // namespace win32
}  // namespace pv
