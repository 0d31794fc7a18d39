#pragma once
// The rules every window of the main thread follows, the ones the system makes for our controls
// included (a drop-down's list, a tooltip, a popup menu, a message box):
// - A close request (WM_CLOSE, posted or sent, as taskkill without /f, an installer or the Restart
//   Manager sends it to every top-level window of the process) never destroys the window: it is
//   the program's close request instead. Only a window's own close command (its close button,
//   Alt+F4) lets the WM_CLOSE that command makes through, so that a message box still closes.
// - News that a setting, the display or a window's DPI changed leads to the program's one check
//   of the taskbar, whichever window it reaches: the taskbar's monitor may be another than the
//   settings window's.
// A thread-local WH_CBT hook subclasses every window as it is made, whatever its parent then: Windows
// makes a drop-down's list a child of the desktop, Wine a child of the combo box that it moves to
// the desktop afterwards. Windows of the thread made before the watch starts are subclassed when it
// starts.
#include <windows.h>

#include <functional>

#include "platform/win32/handles.h"

namespace pv::win32 {

struct WindowWatchHandlers {
    std::function<void()> CloseRequested;
    std::function<void()> TaskbarMayHaveChanged;
};

class ThreadWindowWatch {
public:
    // Starts watching the calling thread's windows. One watch per thread at a time.
    explicit ThreadWindowWatch(WindowWatchHandlers handlers);
    // Stops: windows made from now on are not subclassed, and the ones that are pass every message on.
    ~ThreadWindowWatch() noexcept;
    ThreadWindowWatch(const ThreadWindowWatch&) = delete;
    ThreadWindowWatch& operator=(const ThreadWindowWatch&) = delete;

    bool Active() const { return static_cast<bool>(Hook_); }

private:
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
    static BOOL CALLBACK WatchExisting(HWND hwnd, LPARAM);
    static void Watch(HWND hwnd);
    static LRESULT CALLBACK WatchedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Rule(WNDPROC original, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    WindowWatchHandlers Handlers_;
    HWND ClosingByCommand_ = nullptr;  // the window whose own close command is running
    UniqueHook Hook_;
};

}  // namespace pv::win32
