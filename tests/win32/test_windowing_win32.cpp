// The hidden windows of the main thread against the real API: each kind a window of its own class
// (a tray icon's top-level, for the shell's broadcasts; the timer's message-only), its handler, its
// window timers, posted messages and the system's default answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/windowing.h"
#include "win32/pump.h"

namespace pv {
namespace {

constexpr UINT kAsk = WM_USER + 5;
constexpr UINT kPosted = WM_USER + 6;
constexpr std::uintptr_t kTimerId = 7;

TEST(Win32HiddenWindows, EachKindIsAHiddenWindowOfItsClassWhoseHandlerGetsItsMessages) {
    const struct {
        HiddenWindowKind kind;
        std::wstring className;  // other processes find the program's windows by it
        bool topLevel;
    } cases[] = {
        {HiddenWindowKind::TrayIcon, L"PulsivoTrayIconWindow", true},
        {HiddenWindowKind::Utility, L"PulsivoUtilWindow", false},
    };
    IWindowing& windowing = Windowing();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className.begin(), c.className.end()));
        WindowHandle window = 0;
        int ticks = 0;
        std::intptr_t postedWith = 0;
        bool destroyMessageHandled = false;
        auto handler = [&](std::uint32_t m, std::uintptr_t w, std::intptr_t l) -> std::intptr_t {
            if (m == kAsk) return 42;
            if (m == kPosted) {
                postedWith = l;
                return 0;
            }
            if (m == WM_TIMER && w == kTimerId) {
                ++ticks;
                return 0;
            }
            if (m == WM_DESTROY) destroyMessageHandled = true;
            return windowing.DefaultAnswer(window, m, w, l);
        };
        window = windowing.CreateHiddenWindow(c.kind, handler);
        const HWND hwnd = reinterpret_cast<HWND>(window);
        ASSERT_TRUE(::IsWindow(hwnd));
        wchar_t name[64] = {};
        ::GetClassNameW(hwnd, name, 64);
        EXPECT_EQ(std::wstring(name), c.className);
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        const HWND parent = ::GetAncestor(hwnd, GA_PARENT);
        if (c.topLevel) {
            EXPECT_EQ(parent, ::GetDesktopWindow()) << "a top-level window, not a message-only one";
        } else {
            EXPECT_NE(parent, ::GetDesktopWindow());
            wchar_t parentClass[64] = {};
            ::GetClassNameW(parent, parentClass, 64);
            EXPECT_EQ(std::wstring(parentClass), L"Message") << "a message-only window";
        }

        EXPECT_EQ(::SendMessageW(hwnd, kAsk, 0, 0), 42);
        ::SetWindowTextW(hwnd, L"text");
        EXPECT_EQ(::GetWindowTextLengthW(hwnd), 4) << "the default answer keeps the text";

        ASSERT_TRUE(windowing.PostMsg(window, kPosted, 0, 1234));
        EXPECT_TRUE(test::PumpUntil([&] { return postedWith == 1234; }, 5000));

        ASSERT_TRUE(windowing.StartTimer(window, kTimerId, 20));
        EXPECT_TRUE(test::PumpUntil([&] { return ticks >= 2; }, 5000)) << ticks;
        windowing.StopTimer(window, kTimerId);
        const int stopped = ticks;
        test::PumpFor(100);
        EXPECT_EQ(ticks, stopped) << "no tick after the timer stopped";

        windowing.DestroyHiddenWindow(window);
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_FALSE(destroyMessageHandled) << "the handler is detached before the window goes";
        EXPECT_FALSE(windowing.PostMsg(window, kPosted, 0, 1)) << "a destroyed window takes no messages";
    }
}

}  // namespace
}  // namespace pv
