// The settings window centred on a monitor of another scale, with the real window. Wine has one
// monitor and one DPI: it never moves a window to another DPI and never sends WM_DPICHANGED on a
// move. So the monitors are stand-ins (one at 100 %, one at 150 %), and the test sends the
// WM_DPICHANGED that Windows sends from inside the SetWindowPos that moves a window onto the other
// monitor, with the rectangle Windows suggests by default (the pending size scaled by the ratio).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/program.h"
#include "platform/monitors.h"
#include "win32/program_window.h"
#include "win32app/main_window.h"

namespace pv {
namespace {

// Two monitors side by side: the primary at 96 DPI, the one to its right at 144 DPI.
class TwoScaleMonitors : public IMonitors {
public:
    static constexpr TRect kPrimary{0, 0, 1280, 800};
    static constexpr TRect kRight{1280, 0, 1280 + 2560, 1440};

    bool GetCursorPos(TPoint& pos) override {
        pos = cursor;
        return true;
    }
    MonitorHandle MonitorFromPoint(TPoint pt) override { return pt.X >= kRight.Left ? 2 : 1; }
    MonitorHandle MonitorFromWindow(WindowHandle window) override {
        RECT r{};
        ::GetWindowRect(reinterpret_cast<HWND>(window), &r);
        return MonitorFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    bool MonitorInfo(MonitorHandle monitor, TMonitorInfo& info) override {
        info.Bounds = monitor == 2 ? kRight : kPrimary;
        info.WorkArea = info.Bounds;
        return true;
    }
    std::uint32_t MonitorDpi(MonitorHandle monitor) override { return monitor == 2 ? 144 : 96; }

    TPoint cursor{};
};

TwoScaleMonitors* monitors = nullptr;
HWND watched = nullptr;
UINT windowDpi = 96;  // the DPI Windows would have given the watched window by now

// After each move of the watched window: the DPI change Windows makes when the window's centre
// lands on a monitor of another scale.
LRESULT CALLBACK AfterWindowProc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && m->hwnd == watched && m->message == WM_WINDOWPOSCHANGED) {
        RECT r{};
        ::GetWindowRect(watched, &r);
        const int dpi = static_cast<int>(
            monitors->MonitorDpi(monitors->MonitorFromWindow(reinterpret_cast<WindowHandle>(watched))));
        const int old = static_cast<int>(windowDpi);
        if (dpi != old) {
            RECT suggested{r.left, r.top, r.left + ::MulDiv(r.right - r.left, dpi, old),
                           r.top + ::MulDiv(r.bottom - r.top, dpi, old)};
            windowDpi = static_cast<UINT>(dpi);
            ::SendMessageW(watched, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

class PlacementWin32 : public test::ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(window->Dpi(), 96u) << "Xvfb runs at 96 pixels per inch";
        monitors = &stand_in;
        Service<IMonitors>::Override(&stand_in);
        watched = window->Hwnd();
        windowDpi = 96;
        hook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, AfterWindowProc, nullptr, ::GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
    }
    void TearDown() override {
        if (hook != nullptr) ::UnhookWindowsHookEx(hook);
        watched = nullptr;
        Service<IMonitors>::Override(nullptr);
        monitors = nullptr;
        ProgramWindowTest::TearDown();
    }

    TwoScaleMonitors stand_in;
    HHOOK hook = nullptr;
};

TEST_F(PlacementWin32, CentredOnAMonitorOfAnotherScaleWithTheSizeItHasThere) {
    const TSize at96 = window->BoundsSizeAtDpi(96);
    const TSize at144 = window->BoundsSizeAtDpi(144);
    RECT r{};
    ::GetWindowRect(window->Hwnd(), &r);
    ASSERT_EQ((TSize{r.right - r.left, r.bottom - r.top}), at96) << "the window as created";
    ASSERT_GT(at144.Width, at96.Width);

    stand_in.cursor = {TwoScaleMonitors::kRight.Left + 100, 100};
    program->Settings()->CenterOnCursorMonitor();
    ASSERT_EQ(windowDpi, 144u) << "the window moved onto the monitor at 150 %";
    ::GetWindowRect(window->Hwnd(), &r);
    const TRect& m = TwoScaleMonitors::kRight;
    const int left = m.Left + (m.Width() - at144.Width) / 2;
    const int top = m.Top + (m.Height() - at144.Height) / 2;
    EXPECT_EQ((TRect{r.left, r.top, r.right, r.bottom}), (TRect{left, top, left + at144.Width, top + at144.Height}))
        << "centred with the size at 150 %, and resized only once: " << r.left << "," << r.top << " "
        << r.right - r.left << "x" << r.bottom - r.top << " instead of " << left << "," << top << " " << at144.Width
        << "x" << at144.Height;
}

// The system DPI of the processes started while it lives (Wine reads it at a process's start).
class SystemDpiForNewProcesses {
public:
    explicit SystemDpiForNewProcesses(DWORD dpi) {
        DWORD size = sizeof Old_;
        Had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &Old_, &size) ==
               ERROR_SUCCESS;
        Ok_ = ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &dpi, sizeof dpi) == ERROR_SUCCESS;
    }
    ~SystemDpiForNewProcesses() {
        if (Had_) {
            ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &Old_, sizeof Old_);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue);
        }
    }
    SystemDpiForNewProcesses(const SystemDpiForNewProcesses&) = delete;
    SystemDpiForNewProcesses& operator=(const SystemDpiForNewProcesses&) = delete;
    bool Ok() const { return Ok_; }

private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
    static constexpr wchar_t kValue[] = L"LogPixels";
    DWORD Old_ = 0;
    bool Had_ = false;
    bool Ok_ = false;
};

// Makes the settings window with its menu bar in this process and tells its DPI and sizes on stderr.
[[noreturn]] void MakeTheWindowAndTellItsSize() {
    win32::MainWindow window(nullptr);
    window.HandleNeeded();
    TMenuItem bar;
    bar.Add(u"MenuItemOpts", u"Options");
    window.MenuChanged(bar);
    RECT w{};
    RECT c{};
    ::GetWindowRect(window.Hwnd(), &w);
    ::GetClientRect(window.Hwnd(), &c);
    std::fprintf(stderr, "dpi %u window %ldx%ld client %ldx%ld\n", window.Dpi(), w.right - w.left, w.bottom - w.top,
                 c.right, c.bottom);
    std::fflush(stderr);
    std::_Exit(0);
}

// What a window at the system DPI of 96 says its size at 144 is, against a real window at 144: Wine
// runs a process at 144 DPI when the user's LogPixels says so, so the window is made in a process
// of its own started with that setting.
TEST(MainWindowDpi, SizeForADpiIsTheSizeOfTheWindowMadeAtThatDpi) {
    const win32::MainWindow probe(nullptr);
    const TSize at144 = probe.BoundsSizeAtDpi(144);
    const std::string expected = "dpi 144 window " + std::to_string(at144.Width) + "x" + std::to_string(at144.Height) +
                                 " client " + std::to_string(ScaleByDpi(design::kClientWidth, 144)) + "x" +
                                 std::to_string(ScaleByDpi(design::kClientHeight, 144));
    const SystemDpiForNewProcesses setting(144);
    ASSERT_TRUE(setting.Ok());
    EXPECT_EXIT(MakeTheWindowAndTellItsSize(), ::testing::ExitedWithCode(0), expected);
}

}  // namespace
}  // namespace pv
