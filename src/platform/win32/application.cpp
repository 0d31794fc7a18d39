#include "platform/win32/application.h"

#include <shellapi.h>

#include "platform/errors.h"
#include "platform/win32/wstr.h"

namespace pv {

template <> IApplication& DefaultService<IApplication>() { return win32::TheApplication(); }

namespace win32 {

namespace {
constexpr wchar_t kOwnerClass[] = L"PulsivoOwner";
}

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

Win32Application& TheApplication() {
    static Win32Application app;
    return app;
}

void Win32Application::SetTitle(const std::u16string& title) {
    title_ = title;
    if (owner_ != nullptr) ::SetWindowTextW(owner_, W(title_));
}

WindowHandle Win32Application::OwnerWindow() const { return reinterpret_cast<WindowHandle>(owner_); }

LRESULT CALLBACK Win32Application::OwnerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Survives a close request (taskkill without /f, an installer, Alt+F4 while it has the focus
    // after a tray menu): it owns the main window, so its destruction would leave a process with
    // icons that nobody can reach. The request takes the main window's close path instead.
    if (message == WM_CLOSE) {
        Win32Application& app = TheApplication();
        if (app.onClose_) {
            try {
                std::function<void()> onClose = app.onClose_;
                onClose();
            } catch (...) {
                ReportException();
            }
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32Application::CreateOwnerWindow() {
    if (owner_ != nullptr) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OwnerWndProc;
    wc.hInstance = Instance();
    wc.lpszClassName = kOwnerClass;
    wc.hIcon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    ::RegisterClassExW(&wc);
    // A never-shown top-level window: owner of the main window, shell requests and tray menus.
    owner_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, W(title_), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               Instance(), nullptr);
}

void Win32Application::DestroyOwnerWindow() noexcept {
    if (owner_ != nullptr) ::DestroyWindow(owner_);
    owner_ = nullptr;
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
