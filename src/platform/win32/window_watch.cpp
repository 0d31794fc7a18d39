#include "platform/win32/window_watch.h"

#include "platform/errors.h"

namespace pv::win32 {

namespace {

// The procedure a watched window had before, kept with the window.
constexpr wchar_t kOriginalProc[] = L"PulsivoWatchedProc";

thread_local ThreadWindowWatch* current = nullptr;

WNDPROC OriginalProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kOriginalProc)); }

void Run(const std::function<void()>& handler) noexcept {
    if (!handler) return;
    try {
        std::function<void()> copy = handler;  // the handler may end the watch
        copy();
    } catch (...) {
        ReportException();
    }
}

}  // namespace

ThreadWindowWatch::ThreadWindowWatch(WindowWatchHandlers handlers) : Handlers_(std::move(handlers)) {
    if (current != nullptr) return;
    Hook_.Reset(::SetWindowsHookExW(WH_CBT, CreationHook, nullptr, ::GetCurrentThreadId()));
    if (!Hook_) return;
    current = this;
    ::EnumThreadWindows(::GetCurrentThreadId(), WatchExisting, 0);
}

ThreadWindowWatch::~ThreadWindowWatch() noexcept {
    if (current == this) current = nullptr;
}

LRESULT CALLBACK ThreadWindowWatch::CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    // Before the window's first message: its creation messages already pass the rules.
    if (code == HCBT_CREATEWND) Watch(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK ThreadWindowWatch::WatchExisting(HWND hwnd, LPARAM) {
    Watch(hwnd);
    return TRUE;
}

void ThreadWindowWatch::Watch(HWND hwnd) {
    if (OriginalProc(hwnd) != nullptr) return;
    const LONG_PTR original = ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedProc));
    if (original == 0) return;
    if (!::SetPropW(hwnd, kOriginalProc, reinterpret_cast<HANDLE>(original)))
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, original);
}

LRESULT CALLBACK ThreadWindowWatch::WatchedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC original = OriginalProc(hwnd);
    if (original == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The last message: the procedure stays ours (a static function), the property goes. A
        // subclass made later may still restore it, so it is not put back.
        const LRESULT result = ::CallWindowProcW(original, hwnd, message, wParam, lParam);
        ::RemovePropW(hwnd, kOriginalProc);
        return result;
    }
    if (current == nullptr) return ::CallWindowProcW(original, hwnd, message, wParam, lParam);
    return current->Rule(original, hwnd, message, wParam, lParam);
}

LRESULT ThreadWindowWatch::Rule(WNDPROC original, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            if (hwnd == ClosingByCommand_) break;
            Run(Handlers_.CloseRequested);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                const HWND outer = ClosingByCommand_;
                ClosingByCommand_ = hwnd;
                const LRESULT result = ::CallWindowProcW(original, hwnd, message, wParam, lParam);
                if (current == this) ClosingByCommand_ = outer;
                return result;
            }
            break;
        case WM_SETTINGCHANGE:
        case WM_DISPLAYCHANGE:
        case WM_DPICHANGED:
            // The window goes on handling the message as well.
            Run(Handlers_.TaskbarMayHaveChanged);
            break;
        default:
            break;
    }
    return ::CallWindowProcW(original, hwnd, message, wParam, lParam);
}

}  // namespace pv::win32
