#pragma once
// Hidden windows of the main thread (a tray icon's, the timer's), timers on them, and messages to
// windows.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

// A window's message handler: message, wParam, lParam -> result. Runs on the main thread.
// Exceptions that leave it are caught by the backend and reported (ReportException).
using MessageHandler = std::function<std::intptr_t(std::uint32_t, std::uintptr_t, std::intptr_t)>;

// What a hidden window is for. Each kind is a window class of its own, by which the program's
// windows are told apart from outside.
enum class HiddenWindowKind {
    TrayIcon,  // a tray icon's identity for the shell and the receiver of its callback messages
    Utility,   // the periodic timer's receiver of ticks (receives nothing but what is posted to it)
};

class IWindowing {
public:
    virtual ~IWindowing() = default;
    // A hidden top-level window (never shown, not message-only, so that it receives broadcasts such
    // as "TaskbarCreated"), whose messages after its creation go to the handler on the main thread.
    // 0 when it cannot be created.
    virtual WindowHandle CreateHiddenWindow(HiddenWindowKind kind, MessageHandler handler) = 0;
    // Detaches the handler (the destruction messages no longer reach it), then destroys the window.
    virtual void DestroyHiddenWindow(WindowHandle window) = 0;
    // The system's default answer to a message the handler does not handle.
    virtual std::intptr_t DefaultAnswer(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) = 0;
    // A periodic timer on a window of this thread: msg::kTimer with wParam = id, every interval ms.
    virtual bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) = 0;
    virtual void StopTimer(WindowHandle window, std::uintptr_t id) = 0;
    // Safe from any thread; never waits.
    virtual bool PostMsg(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) = 0;
    // Brings a window to the foreground (a menu it owns then closes when the user clicks elsewhere).
    virtual bool SetForegroundWindow(WindowHandle window) = 0;
};

inline IWindowing& Windowing() { return Service<IWindowing>::Get(); }

}  // namespace pv
