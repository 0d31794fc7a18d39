/*
 * Implements the windowing service on Win32: hidden windows whose raw messages become WindowEvent
 * values for a caller's handler, plus timers and posted ticks on those windows. CreateHiddenWindow
 * wraps the handler in a decoding lambda. That lambda turns each message into an event through
 * DecodeWindowMessage, gives it to the handler, and answers through AnswerOf when the handler took
 * the event, or through DefWindowProcW otherwise. Timer ticks and posted ticks both arrive as
 * WM_TIMER, so they reach the handler as the same Tick event. DefaultService hands out one
 * function-local instance that has no state of its own.
 */
#include "platform/windowing.h"

#include "platform/shell_notify.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>

#include "platform/win32/handler_window.h"
#include "platform/win32/window_events.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {

// Maps the mouse message or balloon notification that the shell's callback carries in lParam. Any
// value not listed, such as WM_CONTEXTMENU, becomes Other instead of being dropped.
TrayAction DecodeTrayAction(LPARAM lParam) {
    switch (static_cast<UINT>(lParam)) {
    case WM_MOUSEMOVE: return TrayAction::MouseMove;
    case WM_LBUTTONDOWN: return TrayAction::LeftDown;
    case WM_LBUTTONUP: return TrayAction::LeftUp;
    case WM_LBUTTONDBLCLK: return TrayAction::LeftDoubleClick;
    case WM_RBUTTONDOWN: return TrayAction::RightDown;
    case WM_RBUTTONUP: return TrayAction::RightUp;
    case WM_RBUTTONDBLCLK: return TrayAction::RightDoubleClick;
    case WM_MBUTTONDOWN: return TrayAction::MiddleDown;
    case WM_MBUTTONUP: return TrayAction::MiddleUp;
    case WM_MBUTTONDBLCLK: return TrayAction::MiddleDoubleClick;
    case NIN_BALLOONSHOW: return TrayAction::BalloonShown;
    case NIN_BALLOONHIDE: return TrayAction::BalloonHidden;
    case NIN_BALLOONTIMEOUT: return TrayAction::BalloonTimedOut;
    case NIN_BALLOONUSERCLICK: return TrayAction::BalloonClicked;
    default: return TrayAction::Other;
    }
}

// The tray callback is tested before the switch, so it is decoded even if its number equals one of
// the listed messages. The taskbar message is registered at run time, so it arrives as a parameter
// and cannot be a case label. A message with no event gives nullopt, and the caller then applies
// default processing.
std::optional<WindowEvent> DecodeWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, UINT taskbarCreated) {
    if (message == shell::kCallbackMessage) return WindowEvent::Tray(DecodeTrayAction(lParam));
    switch (message) {
    case WM_TIMER: return WindowEvent::Tick(wParam);
    case WM_CLOSE: return WindowEvent::Of(WindowEventKind::CloseRequest);
    case WM_QUERYENDSESSION: return WindowEvent::Of(WindowEventKind::QueryEndSession);
    // A nonzero wParam means the session really ends; zero means its end was cancelled.
    case WM_ENDSESSION: return WindowEvent::SessionEnd(wParam != FALSE);
    default: break;
    }
    // 0 when the taskbar's message could not be registered: then it is never heard.
    if (message == taskbarCreated && taskbarCreated != 0) return WindowEvent::Of(WindowEventKind::TaskbarCreated);
    return std::nullopt;
}

// Only the end-session query needs a nonzero answer; every other handled event returns 0.
LRESULT AnswerOf(const WindowEvent& event) {
    // TRUE to the session's query: it may end.
    return event.Kind == WindowEventKind::QueryEndSession ? TRUE : 0;
}

namespace {

// Other processes find the program's windows by their class names: never renamed.
constexpr wchar_t kTrayIconClass[] = L"PulsivoTrayIconWindow";
constexpr wchar_t kUtilityClass[] = L"PulsivoUtilWindow";

// Reverses the cast that CreateHiddenWindow applies to the HWND it returns.
HWND AsWindow(WindowHandle h) { return reinterpret_cast<HWND>(h); }

const wchar_t* ClassOf(HiddenWindowKind kind) {
    return kind == HiddenWindowKind::TrayIcon ? kTrayIconClass : kUtilityClass;
}

class Win32Windowing : public IWindowing {
public:
    WindowHandle CreateHiddenWindow(HiddenWindowKind kind, WindowEventHandler handler) override {
        // The same number in every process of the session, registered by whoever asks first.
        const UINT taskbarCreated = ::RegisterWindowMessageW(W(shell::kTaskbarCreated));
        // Each window's lambda owns its handler (moved in) and a copy of the registered message
        // number, so windows do not share state.
        MessageHandler decoder = [handler = std::move(handler), taskbarCreated](HWND hwnd, UINT m, WPARAM w,
                                                                                LPARAM l) -> LRESULT {
            const std::optional<WindowEvent> event = DecodeWindowMessage(m, w, l, taskbarCreated);
            // An unhandled event still gets default processing; for example, an unhandled
            // CloseRequest goes to DefWindowProcW.
            if (event && handler(*event)) return AnswerOf(*event);
            return ::DefWindowProcW(hwnd, m, w, l);
        };
        // The timer's window only receives what is posted to it; a tray icon's must be top-level,
        // for the shell's broadcasts.
        if (kind == HiddenWindowKind::Utility)
            return reinterpret_cast<WindowHandle>(CreateMessageOnlyWindow(ClassOf(kind), std::move(decoder)));
        return reinterpret_cast<WindowHandle>(CreateHandlerWindow(ClassOf(kind), std::move(decoder)));
    }
    void DestroyHiddenWindow(WindowHandle window) override { DestroyHandlerWindow(AsWindow(window)); }
    // SetTimer returns 0 on failure; calling it again with the same window and id replaces that
    // timer's interval.
    bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) override {
        return ::SetTimer(AsWindow(window), id, intervalMs, nullptr) != 0;
    }
    void StopTimer(WindowHandle window, std::uintptr_t id) override { ::KillTimer(AsWindow(window), id); }
    bool PostTick(WindowHandle window, std::uintptr_t id) override {
        // The id travels in wParam, just as with a real timer, so DecodeWindowMessage yields the
        // same Tick event.
        return ::PostMessageW(AsWindow(window), WM_TIMER, id, 0) != FALSE;
    }
    bool SetForegroundWindow(WindowHandle window) override { return ::SetForegroundWindow(AsWindow(window)) != FALSE; }
};

}  // namespace
}  // namespace win32

// Constructed on first use (initialisation of a function-local static is thread-safe) and kept
// until the program exits.
template <> IWindowing& DefaultService<IWindowing>() {
    static win32::Win32Windowing s;
    return s;
}

}  // namespace pv
