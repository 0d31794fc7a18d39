// The rules every window of the main thread follows under the watch, against the real API: a close
// request, posted or sent, leaves each window in place (the ones the system makes for controls
// too) and goes to the program instead; a window's own close command still closes it; news of a
// setting, the display or a DPI from any window goes to the program's one check.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/instance.h"
#include "platform/win32/window_watch.h"
#include "win32/pump.h"

namespace pv {
namespace {

constexpr wchar_t kPlainClass[] = L"PulsivoWatchTestWindow";
constexpr int kComboId = 10;
constexpr int kComboItems = 7;

// Messages the plain windows' own procedure got, by message number.
std::vector<UINT> plainMessages;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    plainMessages.push_back(message);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A top-level window whose procedure does what DefWindowProc does: a close request destroys it.
HWND PlainWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = win32::Instance();
    wc.lpszClassName = kPlainClass;
    ::RegisterClassExW(&wc);
    return ::CreateWindowExW(0, kPlainClass, L"watched", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr, win32::Instance(),
                             nullptr);
}

// The watch with counting handlers, and windows of every kind made under it: a plain one, a
// drop-down whose list the system makes top-level, a tooltip, and a control.
class WindowWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        plainMessages.clear();
        Watch_.emplace(win32::WindowWatchHandlers{.CloseRequested = [this] { ++closeRequests; },
                                                  .TaskbarMayHaveChanged = [this] { ++taskbarChecks; }});
        ASSERT_TRUE(Watch_->Active());
        Comctl_.dwSize = sizeof Comctl_;
        Comctl_.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES;
        ::InitCommonControlsEx(&Comctl_);
        plain = PlainWindow();
        ASSERT_NE(plain, nullptr);
        Parent_.Reset(PlainWindow());
        combo = ::CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10,
                                  150, 200, Parent_.Get(), reinterpret_cast<HMENU>(kComboId), win32::Instance(), nullptr);
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < kComboItems; ++i)
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((L"item " + std::to_wstring(i)).c_str()));
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
        list = info.hwndList;
        ASSERT_EQ(::GetAncestor(list, GA_PARENT), ::GetDesktopWindow()) << "the system makes the list top-level";
        tooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Parent_.Get(), nullptr,
                                    win32::Instance(), nullptr);
        ASSERT_NE(tooltip, nullptr);
        button = ::CreateWindowExW(0, WC_BUTTONW, L"OK", WS_CHILD | WS_VISIBLE, 10, 100, 80, 24, Parent_.Get(), nullptr,
                                   win32::Instance(), nullptr);
        ASSERT_NE(button, nullptr);
        ::ShowWindow(Parent_.Get(), SW_SHOWNOACTIVATE);
    }
    void TearDown() override {
        if (::IsWindow(plain)) ::DestroyWindow(plain);
        if (::IsWindow(tooltip)) ::DestroyWindow(tooltip);
        Parent_.Reset();
        Watch_.reset();
    }

    struct TWindowKind {
        const char* What;
        HWND Window;
    };
    std::vector<TWindowKind> Windows() const {
        return {{"a window of our own", plain},
                {"a drop-down's list", list},
                {"a tooltip", tooltip},
                {"a control", button},
                {"the drop-down's window", Parent_.Get()}};
    }
    // The drop-down opens, and its list shows all its items.
    void ExpectDropDownOpens() const {
        ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        EXPECT_NE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_TRUE(::IsWindowVisible(list));
        EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), kComboItems);
        EXPECT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), kComboItems);
        ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    }

    int closeRequests = 0;
    int taskbarChecks = 0;
    HWND plain = nullptr;
    HWND combo = nullptr;
    HWND list = nullptr;
    HWND tooltip = nullptr;
    HWND button = nullptr;

    std::optional<win32::ThreadWindowWatch> Watch_;

private:
    INITCOMMONCONTROLSEX Comctl_{};
    win32::UniqueWindow Parent_;
};

TEST_F(WindowWatchTest, ACloseRequestPostedOrSentLeavesEveryWindowAndGoesToTheProgram) {
    const struct {
        const char* How;
        std::function<void(HWND)> Request;
    } requests[] = {
        {"posted", [](HWND h) { ::PostMessageW(h, WM_CLOSE, 0, 0); }},
        {"sent", [](HWND h) { ::SendMessageW(h, WM_CLOSE, 0, 0); }},
    };
    for (const auto& request : requests) {
        for (const TWindowKind& kind : Windows()) {
            SCOPED_TRACE(std::string(kind.What) + ", " + request.How);
            const int before = closeRequests;
            request.Request(kind.Window);
            test::PumpFor(50);
            EXPECT_TRUE(::IsWindow(kind.Window));
            EXPECT_EQ(closeRequests, before + 1) << "the program's close request";
        }
    }
    ExpectDropDownOpens();
    // The window's own procedure never saw the request.
    for (UINT m : plainMessages) EXPECT_NE(m, static_cast<UINT>(WM_CLOSE));
}

// A message box the test drives from a timer while the box's own loop runs: a close request from
// outside first, then the box's close button.
struct TBoxDrive {
    HWND Box = nullptr;
    bool SurvivedRequest = false;
    int Ticks = 0;
};
TBoxDrive boxDrive;
constexpr int kLastResortTicks = 100;

BOOL CALLBACK FindBox(HWND h, LPARAM) {
    wchar_t cls[16] = {};
    ::GetClassNameW(h, cls, 16);
    if (lstrcmpW(cls, L"#32770") == 0 && ::IsWindowVisible(h)) boxDrive.Box = h;
    return boxDrive.Box == nullptr;
}

void CALLBACK DriveBox(HWND, UINT, UINT_PTR, DWORD) {
    ++boxDrive.Ticks;
    if (boxDrive.Box == nullptr) {
        ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, 0);
        if (boxDrive.Box != nullptr) ::PostMessageW(boxDrive.Box, WM_CLOSE, 0, 0);
    } else if (boxDrive.Ticks < kLastResortTicks && !boxDrive.SurvivedRequest) {
        boxDrive.SurvivedRequest = ::IsWindow(boxDrive.Box) != FALSE;
        ::PostMessageW(boxDrive.Box, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (boxDrive.Ticks >= kLastResortTicks && ::IsWindow(boxDrive.Box)) {
        ::EndDialog(boxDrive.Box, IDABORT);  // the test would wait forever otherwise
    }
}

TEST_F(WindowWatchTest, AWindowsOwnCloseCommandStillClosesIt) {
    ::SendMessageW(plain, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(plain)) << "its close button, Alt+F4";
    EXPECT_EQ(closeRequests, 0);

    boxDrive = {};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, DriveBox);
    ASSERT_NE(timer, 0u);
    const int answer = ::MessageBoxW(nullptr, L"closed by its close button", L"watched", MB_OK);
    ::KillTimer(nullptr, timer);
    EXPECT_NE(boxDrive.Box, nullptr);
    EXPECT_TRUE(boxDrive.SurvivedRequest) << "a message box survives a close request";
    EXPECT_EQ(closeRequests, 1);
    EXPECT_NE(answer, IDABORT) << "closed by its close button, not by the test's last resort";
}

TEST_F(WindowWatchTest, NewsOfASettingTheDisplayOrADpiFromAnyWindowLeadsToOneCheck) {
    RECT bounds{};
    const UINT messages[] = {WM_SETTINGCHANGE, WM_DISPLAYCHANGE, WM_DPICHANGED};
    for (UINT message : messages) {
        for (const TWindowKind& kind : Windows()) {
            SCOPED_TRACE(std::string(kind.What) + ", message " + std::to_string(message));
            ::GetWindowRect(kind.Window, &bounds);
            const int before = taskbarChecks;
            ::SendMessageW(kind.Window, message, MAKEWPARAM(96, 96), message == WM_DPICHANGED
                                                                           ? reinterpret_cast<LPARAM>(&bounds)
                                                                           : 0);
            EXPECT_EQ(taskbarChecks, before + 1);
            EXPECT_TRUE(::IsWindow(kind.Window));
        }
    }
    // The window goes on handling the message as well.
    int seen = 0;
    for (UINT m : plainMessages) seen += m == WM_SETTINGCHANGE || m == WM_DISPLAYCHANGE || m == WM_DPICHANGED;
    EXPECT_EQ(seen, 6) << "three by each of the two plain windows";
}

TEST_F(WindowWatchTest, WindowsMadeBeforeTheWatchFollowItAndNoneAfterItEnds) {
    Watch_.reset();
    HWND before = PlainWindow();
    ASSERT_NE(before, nullptr);
    Watch_.emplace(win32::WindowWatchHandlers{.CloseRequested = [this] { ++closeRequests; },
                                              .TaskbarMayHaveChanged = [this] { ++taskbarChecks; }});
    ::SendMessageW(before, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(before)) << "made before the watch started";
    EXPECT_EQ(closeRequests, 1);

    Watch_.reset();
    for (HWND h : {before, plain}) {
        ::SendMessageW(h, WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(h)) << "the watch has ended";
    }
    EXPECT_EQ(closeRequests, 1);
}

}  // namespace
}  // namespace pv
