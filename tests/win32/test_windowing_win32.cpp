// The hidden windows of the main thread against the real API: each kind a window of its own class
// (a tray icon's top-level, for the shell's broadcasts; the timer's message-only), its handler, the
// events its messages are decoded into, its window timers, posted ticks and the system's default
// answers.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/shell_notify.h"
#include "platform/win32/window_events.h"
#include "platform/windowing.h"
#include "win32/pump.h"

namespace pv {
namespace {

// Each id has its own value, so the handler can tell a posted tick from a window-timer tick by its
// TimerId alone.
constexpr std::uintptr_t kTimerId = 7;
constexpr std::uintptr_t kPostedId = 1234;

// Each kind of hidden window is checked in turn for its class, visibility, parent and default
// answers, then for a posted tick, a repeating timer that stops, a handled close request,
// destruction, and an unhandled close that ends in the default destroy.
TEST(Win32HiddenWindows, EachKindIsAHiddenWindowOfItsClassWhoseHandlerGetsItsEvents) {
    const struct {
        HiddenWindowKind kind;
        std::wstring className;  // other processes find the program's windows by it
        // True expects the desktop as parent; false expects the message-only parent, whose class
        // is "Message".
        bool topLevel;
    } cases[] = {
        {HiddenWindowKind::TrayIcon, L"PulsivoTrayIconWindow", true},
        {HiddenWindowKind::Utility, L"PulsivoUtilWindow", false},
    };
    IWindowing& windowing = Windowing();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className.begin(), c.className.end()));
        int ticks = 0;
        int eventsSeen = 0;
        bool postedSeen = false;
        // It is captured by reference, so setting it to false near the end changes the same
        // handler's answer for the second window.
        bool handleClose = true;
        // Returning true marks an event as handled. Returning false leaves the message to the
        // system's default answer, which is how WM_SETTEXT below keeps its text.
        auto handler = [&](const WindowEvent& e) {
            ++eventsSeen;
            if (e.Kind == WindowEventKind::Tick && e.TimerId == kPostedId) {
                postedSeen = true;
                return true;
            }
            if (e.Kind == WindowEventKind::Tick && e.TimerId == kTimerId) {
                ++ticks;
                return true;
            }
            if (e.Kind == WindowEventKind::CloseRequest) return handleClose;
            // Only a session-end query is answered true here, which makes SendMessage return TRUE.
            // Every other event falls through to the default.
            return e.Kind == WindowEventKind::QueryEndSession;
        };
        const WindowHandle window = windowing.CreateHiddenWindow(c.kind, handler);
        const HWND hwnd = reinterpret_cast<HWND>(window);
        ASSERT_TRUE(::IsWindow(hwnd));
        // The 64-character buffer holds both class names; GetClassNameW cuts off anything longer.
        wchar_t name[64] = {};
        ::GetClassNameW(hwnd, name, 64);
        EXPECT_EQ(std::wstring(name), c.className);
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        // GA_PARENT gives the desktop window for a top-level window, and the message-only parent
        // for a message-only one.
        const HWND parent = ::GetAncestor(hwnd, GA_PARENT);
        if (c.topLevel) {
            EXPECT_EQ(parent, ::GetDesktopWindow()) << "a top-level window, not a message-only one";
        } else {
            EXPECT_NE(parent, ::GetDesktopWindow());
            wchar_t parentClass[64] = {};
            ::GetClassNameW(parent, parentClass, 64);
            EXPECT_EQ(std::wstring(parentClass), L"Message") << "a message-only window";
        }

        EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE) << "a handled query lets the session end";
        ::SetWindowTextW(hwnd, L"text");
        EXPECT_EQ(::GetWindowTextLengthW(hwnd), 4) << "the default answer keeps the text";

        // A posted tick waits in the queue, so it reaches the handler only while messages are
        // pumped, for up to 5000 ms here.
        ASSERT_TRUE(windowing.PostTick(window, kPostedId));
        EXPECT_TRUE(test::PumpUntil([&] { return postedSeen; }, 5000));

        // Waiting for two ticks at 20 ms shows that the timer repeats rather than firing once.
        ASSERT_TRUE(windowing.StartTimer(window, kTimerId, 20));
        EXPECT_TRUE(test::PumpUntil([&] { return ticks >= 2; }, 5000)) << ticks;
        windowing.StopTimer(window, kTimerId);
        const int stopped = ticks;
        // 100 ms is five timer periods, so a timer still running would almost surely add a tick.
        test::PumpFor(100);
        EXPECT_EQ(ticks, stopped) << "no tick after the timer stopped";

        // A handled close returns 0 and leaves the window alone.
        EXPECT_EQ(::SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
        ASSERT_TRUE(::IsWindow(hwnd)) << "a handled close request leaves the window";

        // Destroying the window sends it more messages. The unchanged count shows none of them
        // reached the handler.
        const int before = eventsSeen;
        windowing.DestroyHiddenWindow(window);
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_EQ(eventsSeen, before) << "the handler is detached before the window goes";
        EXPECT_FALSE(windowing.PostTick(window, kPostedId)) << "a destroyed window takes no ticks";

        // A close request the handler leaves gets the default: the window is destroyed.
        handleClose = false;
        // The same handler serves a second window. This one is not passed to DestroyHiddenWindow,
        // because the default close answer destroys it.
        const HWND other = reinterpret_cast<HWND>(windowing.CreateHiddenWindow(c.kind, handler));
        ASSERT_TRUE(::IsWindow(other));
        ::SendMessageW(other, WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(other));
    }
}

// The decoder is tested directly with a message, wParam and lParam, without any window.
TEST(Win32HiddenWindows, MessagesDecodeIntoTheirEvents) {
    // Any value serves as the registered taskbar message id, since the decoder takes it as a
    // parameter.
    constexpr UINT kTaskbarCreated = 0xC0DE;
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::optional<WindowEvent> expected;
    };
    // Tray callbacks carry the mouse or balloon notification in lParam with wParam 0, and decode
    // to a TrayCallback with that action.
    auto tray = [](LPARAM l, TrayAction a) { return Case{shell::kCallbackMessage, 0, l, WindowEvent::Tray(a)}; };
    const std::vector<Case> cases = {
        tray(WM_MOUSEMOVE, TrayAction::MouseMove),
        tray(WM_LBUTTONDOWN, TrayAction::LeftDown),
        tray(WM_LBUTTONUP, TrayAction::LeftUp),
        tray(WM_LBUTTONDBLCLK, TrayAction::LeftDoubleClick),
        tray(WM_RBUTTONDOWN, TrayAction::RightDown),
        tray(WM_RBUTTONUP, TrayAction::RightUp),
        tray(WM_RBUTTONDBLCLK, TrayAction::RightDoubleClick),
        tray(WM_MBUTTONDOWN, TrayAction::MiddleDown),
        tray(WM_MBUTTONUP, TrayAction::MiddleUp),
        tray(WM_MBUTTONDBLCLK, TrayAction::MiddleDoubleClick),
        tray(NIN_BALLOONSHOW, TrayAction::BalloonShown),
        tray(NIN_BALLOONHIDE, TrayAction::BalloonHidden),
        tray(NIN_BALLOONTIMEOUT, TrayAction::BalloonTimedOut),
        tray(NIN_BALLOONUSERCLICK, TrayAction::BalloonClicked),
        tray(NIN_SELECT, TrayAction::Other),
        tray(WM_MOUSEWHEEL, TrayAction::Other),
        {WM_TIMER, kTimerId, 0, WindowEvent::Tick(kTimerId)},
        {WM_CLOSE, 0, 0, WindowEvent::Of(WindowEventKind::CloseRequest)},
        {WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, WindowEvent::Of(WindowEventKind::QueryEndSession)},
        {WM_ENDSESSION, TRUE, 0, WindowEvent::SessionEnd(true)},
        {WM_ENDSESSION, FALSE, 0, WindowEvent::SessionEnd(false)},
        {kTaskbarCreated, 0, 0, WindowEvent::Of(WindowEventKind::TaskbarCreated)},
        {WM_CREATE, 0, 0, std::nullopt},
        {WM_USER, 0, 0, std::nullopt},
        {WM_SETTEXT, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message << " lParam 0x" << c.lParam);
        const std::optional<WindowEvent> event = win32::DecodeWindowMessage(c.message, c.wParam, c.lParam,
                                                                            kTaskbarCreated);
        // Presence must match before the fields of both events are compared.
        ASSERT_EQ(event.has_value(), c.expected.has_value());
        if (!event) continue;
        EXPECT_EQ(static_cast<int>(event->Kind), static_cast<int>(c.expected->Kind));
        EXPECT_EQ(static_cast<int>(event->Action), static_cast<int>(c.expected->Action));
        EXPECT_EQ(event->TimerId, c.expected->TimerId);
        EXPECT_EQ(event->Ending, c.expected->Ending);
    }
    // WM_NULL is 0, the value RegisterWindowMessageW returns on failure. A taskbar id of 0 must
    // therefore not turn WM_NULL into TaskbarCreated.
    EXPECT_FALSE(win32::DecodeWindowMessage(WM_NULL, 0, 0, 0).has_value())
        << "an unregistered taskbar message is never heard";
}

// Unlike the decode test, this one uses the real id that the system registers for the shell's
// "TaskbarCreated" broadcast.
TEST(Win32HiddenWindows, TheTaskbarsBroadcastReachesATrayIconsWindow) {
    std::vector<WindowEvent> seen;
    IWindowing& windowing = Windowing();
    const WindowHandle window = windowing.CreateHiddenWindow(HiddenWindowKind::TrayIcon, [&](const WindowEvent& e) {
        seen.push_back(e);
        return true;
    });
    const HWND hwnd = reinterpret_cast<HWND>(window);
    ASSERT_TRUE(::IsWindow(hwnd));
    // Every process that registers this name gets the same id, and 0 means registration failed.
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);
    // The handler returns true, so both sends return 0.
    EXPECT_EQ(::SendMessageW(hwnd, taskbarCreated, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(hwnd, shell::kCallbackMessage, 0, WM_RBUTTONUP), 0);
    // SendMessageW runs the handler before it returns, so exactly two events are present, in the
    // order sent.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, WindowEventKind::TaskbarCreated);
    EXPECT_EQ(seen[1].Kind, WindowEventKind::TrayCallback);
    EXPECT_EQ(seen[1].Action, TrayAction::RightUp);
    windowing.DestroyHiddenWindow(window);
}

}  // namespace
}  // namespace pv
