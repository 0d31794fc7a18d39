#pragma once
// Hidden windows of the main thread (a tray icon's, the timer's), timers on them, and ticks posted
// to them. The backend decodes the system's messages to these windows into named events.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

// What the shell reports about a tray icon: a mouse action on it, or what became of its balloon.
enum class TrayAction {
    MouseMove,
    LeftDown,
    LeftUp,
    LeftDoubleClick,
    RightDown,
    RightUp,
    RightDoubleClick,
    MiddleDown,
    MiddleUp,
    MiddleDoubleClick,
    BalloonShown,
    BalloonHidden,
    BalloonTimedOut,
    BalloonClicked,
    Other,  // anything else the shell may report
};

// True for the mouse actions (those that are read with the keyboard state and cursor position).
constexpr bool IsMouseAction(TrayAction action) { return action <= TrayAction::MiddleDoubleClick; }

enum class WindowEventKind {
    TrayCallback,     // the shell reports an action on the window's tray icon (Action)
    Tick,             // a window timer elapsed, or a tick was posted to the window (TimerId)
    CloseRequest,     // somebody asks the window to close
    QueryEndSession,  // the session is about to end; handling it lets the session end
    EndSession,       // the session ends now (Ending) or its end was cancelled
    TaskbarCreated,   // the taskbar was (re-)created: icons must be added again
};

struct WindowEvent {
    WindowEventKind Kind = WindowEventKind::CloseRequest;
    TrayAction Action = TrayAction::Other;
    std::uintptr_t TimerId = 0;
    bool Ending = false;

    static WindowEvent Of(WindowEventKind kind) { return {kind}; }
    static WindowEvent Tray(TrayAction action) { return {WindowEventKind::TrayCallback, action}; }
    static WindowEvent Tick(std::uintptr_t timerId) { return {WindowEventKind::Tick, TrayAction::Other, timerId}; }
    static WindowEvent SessionEnd(bool ending) { return {WindowEventKind::EndSession, TrayAction::Other, 0, ending}; }
};

// A window's event handler: true when it handled the event. An event it leaves gets the system's
// default handling (a close request then destroys the window). Runs on the main thread; exceptions
// that leave it are caught by the backend and reported (ReportException).
using WindowEventHandler = std::function<bool(const WindowEvent&)>;

// What a hidden window is for. Each kind is a window class of its own, by which the program's
// windows are told apart from outside.
enum class HiddenWindowKind {
    TrayIcon,  // a tray icon's identity for the shell and the receiver of its callbacks
    Utility,   // the periodic timer's receiver of ticks (receives nothing but what is posted to it)
};

class IWindowing {
public:
    virtual ~IWindowing() = default;
    // A hidden top-level window (never shown, not message-only, so that it receives broadcasts such
    // as the taskbar's re-creation), whose events after its creation go to the handler on the main
    // thread. 0 when it cannot be created.
    virtual WindowHandle CreateHiddenWindow(HiddenWindowKind kind, WindowEventHandler handler) = 0;
    // Detaches the handler (no event reaches it any more), then destroys the window.
    virtual void DestroyHiddenWindow(WindowHandle window) = 0;
    // A periodic timer on a window of this thread: a Tick event with the id, every interval ms.
    virtual bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) = 0;
    virtual void StopTimer(WindowHandle window, std::uintptr_t id) = 0;
    // Queues a Tick event with the id for the window. Safe from any thread; never waits.
    virtual bool PostTick(WindowHandle window, std::uintptr_t id) = 0;
    // Brings a window to the foreground (a menu it owns then closes when the user clicks elsewhere).
    virtual bool SetForegroundWindow(WindowHandle window) = 0;
};

inline IWindowing& Windowing() { return Service<IWindowing>::Get(); }

}  // namespace pv
