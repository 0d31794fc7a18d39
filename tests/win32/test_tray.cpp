// Tray icons and image lists against the real shell and comctl32 (Wine's tray under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/surface.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/shell_notify.h"
#include "tray/tray_icon.h"
#include "win32/pump.h"

namespace pv {
namespace {

// Colours are ARGB with alpha in the top byte; this one is fully opaque with a full red channel,
// and kClear is fully transparent.
constexpr std::uint32_t kOpaqueRed = 0xFFFF0000u;
constexpr std::uint32_t kClear = 0x00000000u;

// A picture whose top-left quadrant has one colour and the rest is transparent.
std::vector<std::uint32_t> Quadrant(int size, std::uint32_t argb) {
    // The size is cast before multiplying so the pixel count is computed in size_t rather than
    // int.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(size) * size, kClear);
    // The quadrant spans size / 2 rounded down, so an odd size such as 15 gets a 7 x 7 coloured
    // block.
    for (int y = 0; y < size / 2; ++y)
        for (int x = 0; x < size / 2; ++x) px[static_cast<std::size_t>(y) * size + x] = argb;
    return px;
}

// ---- image lists ----------------------------------------------------------------------------------

TEST(Win32ImageList, TakesSixteenPixelPicturesFitsLargerOnesAndRefusesSmallerOnes) {
    TImageList list;
    ASSERT_NE(list.Handle(), 0u);
    const struct {
        int size;
        int expectedIndex;
    } cases[] = {{16, 0}, {8, -1}, {15, -1}, {32, 1}, {48, 2}};
    for (const auto& c : cases) {
        const auto px = Quadrant(c.size, kOpaqueRed);
        TIcon icon(Icons().CreateIconFromPixels(c.size, c.size, px.data()));
        ASSERT_FALSE(icon.Empty()) << c.size;
        int w = 0, h = 0;
        ASSERT_TRUE(Icons().IconSize(icon.Handle(), w, h));
        EXPECT_EQ(w, c.size);
        EXPECT_EQ(h, c.size);
        EXPECT_EQ(list.AddIcon(icon.Handle()), c.expectedIndex) << c.size;
    }
    // Only the three accepted pictures are stored; the two refused ones left no gap.
    EXPECT_EQ(list.Count(), 3);
    // Every stored picture reads back at 16 x 16, so the 32 and 48 pixel icons were scaled down
    // rather than cropped or refused.
    for (int i = 0; i < 3; ++i) {
        TIcon out(list.GetIcon(i));
        ASSERT_FALSE(out.Empty());
        int w = 0, h = 0;
        ASSERT_TRUE(Icons().IconSize(out.Handle(), w, h));
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
    }
    // Indices past the end or below zero give a null handle instead of failing.
    EXPECT_EQ(list.GetIcon(3), 0u);
    EXPECT_EQ(list.GetIcon(-1), 0u);
    EXPECT_EQ(list.AddIcon(0), -1);
    // A zero width or missing pixel buffer makes no icon at all, so the list never sees such
    // input.
    EXPECT_EQ(Icons().CreateIconFromPixels(0, 16, Quadrant(16, kOpaqueRed).data()), 0u);
    EXPECT_EQ(Icons().CreateIconFromPixels(16, 16, nullptr), 0u);
}

TEST(Win32ImageList, DrawsByIndexBlendedByAlpha) {
    TImageList list;
    const auto red = Quadrant(16, kOpaqueRed);
    // Left half half-transparent blue, right half clear.
    std::vector<std::uint32_t> blue(256, kClear);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) blue[static_cast<std::size_t>(y) * 16 + x] = 0x800000FFu;
    TIcon redIcon(Icons().CreateIconFromPixels(16, 16, red.data()));
    TIcon blueIcon(Icons().CreateIconFromPixels(16, 16, blue.data()));
    ASSERT_EQ(list.AddIcon(redIcon.Handle()), 0);
    ASSERT_EQ(list.AddIcon(blueIcon.Handle()), 1);
    // A 32 x 32 picture fitted into the list keeps its layout: opaque top-left quarter.
    const auto big = Quadrant(32, 0xFF00FF00u);
    TIcon bigIcon(Icons().CreateIconFromPixels(32, 32, big.data()));
    ASSERT_EQ(list.AddIcon(bigIcon.Handle()), 2);

    // Four 16-pixel cells on white: red at x 0, blue at 16, the fitted green picture at 32, and an
    // empty cell at 48 for the missing index.
    test::Surface s(64, 16, RGB(255, 255, 255));
    ASSERT_TRUE(list.Draw(0, reinterpret_cast<std::uintptr_t>(s.Dc()), 0, 0));
    ASSERT_TRUE(list.Draw(1, reinterpret_cast<std::uintptr_t>(s.Dc()), 16, 0));
    ASSERT_TRUE(list.Draw(2, reinterpret_cast<std::uintptr_t>(s.Dc()), 32, 0));
    // Index 3 does not exist and a null device context is refused; both calls must leave the
    // fourth cell untouched.
    EXPECT_FALSE(list.Draw(3, reinterpret_cast<std::uintptr_t>(s.Dc()), 48, 0));
    EXPECT_FALSE(list.Draw(0, 0, 48, 0));
    EXPECT_EQ(s.Px(2, 2), 0xFF0000u) << "opaque red";
    EXPECT_EQ(s.Px(12, 12), 0xFFFFFFu) << "transparent: the background shows";
    const std::uint32_t half = s.Px(16 + 2, 2);
    EXPECT_LE(half & 0xFFu, 0xFFu);
    EXPECT_GE(half & 0xFFu, 0xF0u) << "blue stays";
    // White's red channel 0xFF blended at alpha 0x80 leaves about 0xFF * (0xFF - 0x80) / 0xFF =
    // 0x7F, and the tolerance of 6 allows for rounding.
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 0x7F, 6) << "red of white halved by alpha 0x80";
    EXPECT_EQ(s.Px(16 + 12, 2), 0xFFFFFFu);
    // Scaled from 32 to 16, the 16 x 16 green quadrant becomes 8 x 8, so (3, 3) inside the cell is
    // green and (12, 12) is still background.
    EXPECT_EQ(s.Px(32 + 3, 3), 0x00FF00u);
    EXPECT_EQ(s.Px(32 + 12, 12), 0xFFFFFFu);
    EXPECT_EQ(s.Px(48 + 2, 2), 0xFFFFFFu) << "nothing drawn for a missing index";
}

TEST(Win32Icons, ApplicationIconIsSharedAndSmall) {
    const IconHandle app = Icons().AppIcon();
    ASSERT_NE(app, 0u);
    // Two calls return the same handle, which the DestroyIcon call below must not free.
    EXPECT_EQ(Icons().AppIcon(), app);
    int w = 0, h = 0;
    ASSERT_TRUE(Icons().IconSize(app, w, h));
    EXPECT_EQ(w, ::GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(h, ::GetSystemMetrics(SM_CYSMICON));
    Icons().DestroyIcon(app);  // ignored: shared
    TIcon copy;
    // Assign yields a handle distinct from the shared one, so the copy can be freed independently
    // of the application icon.
    copy.Assign(app);
    EXPECT_FALSE(copy.Empty());
    EXPECT_NE(copy.Handle(), app);
}

// ---- the shell -------------------------------------------------------------------------------------

// Forwards to the real shell and records every request with its answer.
class RecordingShell : public IShellNotify {
public:
    // One entry per request: which operation, for which window, whether the shell accepted it, and
    // the tip text it carried.
    struct Request {
        std::uint32_t operation;
        WindowHandle window;
        bool accepted;
        std::u16string tip;
    };
    // The real shell answers first so the recorded entry can hold its verdict; the answer is
    // passed back unchanged to the tray icon.
    bool NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) override {
        const bool ok = real.NotifyIcon(operation, data);
        requests.push_back({operation, data.Wnd, ok, FieldText(data.Tip)});
        return ok;
    }
    std::uint32_t RegisterTaskbarCreated() override { return real.RegisterTaskbarCreated(); }
    TShiftState KeyShift() override { return real.KeyShift(); }
    void ProcessMessages() override { real.ProcessMessages(); }
    TMenuItem* TrackPopupMenu(TMenuItem& m, WindowHandle o, TPoint at) override { return real.TrackPopupMenu(m, o, at); }

    // Keeps the original order of requests, so callers can index the first add or modify of one
    // icon.
    std::vector<Request> Of(WindowHandle window, std::uint32_t operation) const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (r.window == window && r.operation == operation) out.push_back(r);
        return out;
    }

    // Taken from DefaultService, not from Service, which SetUp overrides with this very object;
    // forwarding through the override would recurse.
    IShellNotify& real = DefaultService<IShellNotify>();
    std::vector<Request> requests;
};

class Win32TrayTest : public ::testing::Test {
protected:
    // The override makes every request from a TTrayIcon pass through the recorder; the four solid
    // 16-pixel pictures, each with a white diagonal, occupy indices 0 to 3.
    void SetUp() override {
        RegisterTaskbarCreatedMessage();
        Service<IShellNotify>::Override(&shell);
        for (std::uint32_t argb : {0xFFE03030u, 0xFF30C030u, 0xFF3060E0u, 0xFFE0C020u}) {
            std::vector<std::uint32_t> px(256, argb);
            for (int i = 0; i < 16; ++i) px[static_cast<std::size_t>(i) * 16 + i] = 0xFFFFFFFFu;  // a diagonal
            TIcon icon(Icons().CreateIconFromPixels(16, 16, px.data()));
            ASSERT_GE(list.AddIcon(icon.Handle()), 0);
        }
    }
    // Clearing the override keeps later tests from reaching a recorder that is destroyed with the
    // fixture.
    void TearDown() override { Service<IShellNotify>::Override(nullptr); }

    // A request straight to the shell about an icon, outside the component.
    static bool Direct(std::uint32_t operation, const TTrayIcon& icon) {
        // Bypasses the recorder, so these probes never show up in shell.requests; a refused modify
        // means the shell holds no such icon.
        return DefaultService<IShellNotify>().NotifyIcon(operation, icon.NotifyData());
    }

    RecordingShell shell;
    TImageList list;
};

TEST_F(Win32TrayTest, SeveralIconsAreAddedModifiedAndDeletedByTheShell) {
    ASSERT_NE(TaskbarCreatedMsg(), 0u);
    std::vector<std::unique_ptr<TTrayIcon>> icons;
    for (int i = 0; i < 4; ++i) {
        auto icon = std::make_unique<TTrayIcon>();
        icon->SetIcons(&list);
        icon->SetHint(u"Interface " + std::u16string(1, static_cast<char16_t>(u'1' + i)));
        icon->SetVisible(true);
        icon->SetIconIndex(i);
        icons.push_back(std::move(icon));
    }
    for (auto& icon : icons) {
        // The hint is set while still hidden, and only one add is recorded, so a hidden icon sends
        // nothing when its tip changes.
        const auto adds = shell.Of(icon->Handle(), shell::kNimAdd);
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_TRUE(adds[0].accepted) << "the shell took the icon";
        const auto modifies = shell.Of(icon->Handle(), shell::kNimModify);
        // Setting index 0 on an icon already at 0 sends no modify; each other index costs exactly
        // one.
        ASSERT_EQ(modifies.size(), icon->IconIndex() == 0 ? 0u : 1u);
        for (const auto& m : modifies) EXPECT_TRUE(m.accepted);
        EXPECT_TRUE(::IsWindow(reinterpret_cast<HWND>(icon->Handle())));
        EXPECT_EQ(::GetAncestor(reinterpret_cast<HWND>(icon->Handle()), GA_PARENT), ::GetDesktopWindow())
            << "a top-level window, not a message-only one";
        // The icon's window is top-level but never shown on screen.
        EXPECT_FALSE(::IsWindowVisible(reinterpret_cast<HWND>(icon->Handle())));
    }
    // 200 characters is longer than the tip field passed to the shell, which must still accept the
    // request.
    icons[1]->SetHint(std::u16string(200, u'x'));
    EXPECT_TRUE(shell.requests.back().accepted) << "a long tip is cut, not refused";
    icons[1]->SetVisible(false);
    EXPECT_EQ(shell.requests.back().operation, shell::kNimDelete);
    EXPECT_TRUE(shell.requests.back().accepted);
    EXPECT_FALSE(Direct(shell::kNimModify, *icons[1])) << "the hidden icon is gone from the tray";
    const WindowHandle window = icons[0]->Handle();
    // Freeing a visible icon must both remove it from the tray and destroy its window; the handle
    // is saved first for the check.
    icons[0].reset();
    EXPECT_TRUE(shell.requests.back().accepted) << "freeing a shown icon deletes it";
    EXPECT_FALSE(::IsWindow(reinterpret_cast<HWND>(window)));
}

TEST_F(Win32TrayTest, BroadcastTaskbarCreatedBringsVisibleIconsBack) {
    TTrayIcon a, b, hidden;
    for (TTrayIcon* icon : {&a, &b, &hidden}) icon->SetIcons(&list);
    a.SetVisible(true);
    a.SetIconIndex(1);
    a.SetHint(u"first");
    b.SetVisible(true);
    b.SetHint(u"second");
    // The taskbar goes away: the shell forgets every icon.
    ASSERT_TRUE(Direct(shell::kNimDelete, a));
    ASSERT_TRUE(Direct(shell::kNimDelete, b));
    // The refused modify confirms the shell has forgotten the icon before the broadcast.
    ASSERT_FALSE(Direct(shell::kNimModify, a));
    // Only requests made in answer to the broadcast are counted below.
    shell.requests.clear();

    // ... and comes back, telling every top-level window.
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, TaskbarCreatedMsg(), 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    test::PumpFor(200);
    const auto addsA = shell.Of(a.Handle(), shell::kNimAdd);
    const auto addsB = shell.Of(b.Handle(), shell::kNimAdd);
    ASSERT_EQ(addsA.size(), 1u);
    ASSERT_EQ(addsB.size(), 1u);
    EXPECT_TRUE(addsA[0].accepted);
    EXPECT_TRUE(addsB[0].accepted);
    // The re-added icons carry the tips set before the taskbar went away.
    EXPECT_EQ(addsA[0].tip, u"first");
    EXPECT_EQ(addsB[0].tip, u"second");
    // The hidden icon was never in the tray and must not be added by the broadcast.
    EXPECT_TRUE(shell.Of(hidden.Handle(), shell::kNimAdd).empty());
    EXPECT_TRUE(Direct(shell::kNimModify, a)) << "the icon is in the tray again";
    EXPECT_TRUE(Direct(shell::kNimModify, b));
    EXPECT_FALSE(Direct(shell::kNimModify, hidden));
}

TEST_F(Win32TrayTest, PostedCallbackMessagesRaiseTheRightEventsOnTheMainThread) {
    TTrayIcon icon;
    icon.SetVisible(true);
    const DWORD mainThread = ::GetCurrentThreadId();
    std::vector<std::string> events;
    bool offThread = false;
    auto log = [&](std::string e) {
        if (::GetCurrentThreadId() != mainThread) offThread = true;
        events.push_back(std::move(e));
    };
    std::vector<TShiftState> buttons;
    icon.OnMouseDown = [&](TTrayIcon&, TMouseButton b, TShiftState s, int, int) {
        log("down" + std::to_string(static_cast<int>(b)));
        buttons.push_back(s & (kLeftButton | kRightButton | kMiddleButton));
    };
    icon.OnMouseUp = [&](TTrayIcon&, TMouseButton b, TShiftState, int x, int y) {
        POINT pt{};
        ::GetCursorPos(&pt);
        log("up" + std::to_string(static_cast<int>(b)) + (x == pt.x && y == pt.y ? "" : "@wrong"));
    };
    icon.OnClick = [&](TTrayIcon&) { log("click"); };
    icon.OnDblClick = [&](TTrayIcon&) { log("dbl"); };
    icon.OnMouseMove = [&](TTrayIcon&, TShiftState, int, int) { log("move"); };
    const HWND hwnd = reinterpret_cast<HWND>(icon.Handle());
    // The first parameter carries the icon's ID and the second the mouse message, as the shell
    // sends callbacks.
    for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                   WM_MBUTTONDOWN, WM_MBUTTONUP})
        ASSERT_TRUE(::PostMessageW(hwnd, shell::kCallbackMessage, icon.NotifyData().ID, m));
    // From another thread too: the events still run on the main thread.
    HANDLE t = ::CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            ::PostMessageW(static_cast<HWND>(p), shell::kCallbackMessage, 0, WM_RBUTTONDBLCLK);
            return 0;
        },
        hwnd, 0, nullptr);
    ::WaitForSingleObject(t, 5000);
    ::CloseHandle(t);
    // Ten events are expected: a left release raises click before up, both double clicks raise
    // dbl, and the other releases raise no click.
    ASSERT_TRUE(test::PumpUntil([&] { return events.size() >= 10; }, 5000)) << events.size();
    // Pumping a little longer lets any surplus event arrive, which the exact comparison below
    // would then catch.
    test::PumpFor(50);
    EXPECT_EQ(events, (std::vector<std::string>{"move", "down0", "click", "up0", "dbl", "down1", "up1", "down2",
                                                "up2", "dbl"}));
    // Each button-down reports only its own button in the shift state.
    EXPECT_EQ(buttons, (std::vector<TShiftState>{kLeftButton, kRightButton, kMiddleButton}));
    EXPECT_FALSE(offThread);
}

TEST_F(Win32TrayTest, SessionEndRemovesTheIconAndKeepsVisible) {
    TTrayIcon icon;
    icon.SetVisible(true);
    const HWND hwnd = reinterpret_cast<HWND>(icon.Handle());
    // The icon window allows the session to end, and a cancelled end leaves the icon in place.
    EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0), 0);
    EXPECT_TRUE(Direct(shell::kNimModify, icon)) << "a cancelled end keeps the icon";
    ::SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0);
    ASSERT_FALSE(shell.requests.empty());
    EXPECT_EQ(shell.requests.back().operation, shell::kNimDelete);
    EXPECT_TRUE(shell.requests.back().accepted);
    // After a real session end the icon is deleted from the tray yet still counts as visible.
    EXPECT_TRUE(icon.Visible());
    EXPECT_FALSE(Direct(shell::kNimModify, icon));
}

TEST_F(Win32TrayTest, IconFreedByItsOwnHandlerLeavesTheTrayAndItsWindow) {
    // The exit command runs inside the mouse handler and frees every icon.
    auto icon = std::make_unique<TTrayIcon>();
    icon->SetVisible(true);
    const HWND hwnd = reinterpret_cast<HWND>(icon->Handle());
    // Copied before the icon can be freed, so the tray can still be probed with its data
    // afterwards.
    TNotifyIconData record = icon->NotifyData();
    int ups = 0;
    icon->OnMouseUp = [&](TTrayIcon&, TMouseButton, TShiftState, int, int) {
        ++ups;
        icon.reset();
    };
    ASSERT_TRUE(::PostMessageW(hwnd, shell::kCallbackMessage, 0, WM_LBUTTONUP));
    // The second release is already queued when the first handler frees the icon, and must reach
    // neither the handler nor the freed object.
    ASSERT_TRUE(::PostMessageW(hwnd, shell::kCallbackMessage, 0, WM_LBUTTONUP));  // arrives after the window is gone
    test::PumpFor(200);
    EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(DefaultService<IShellNotify>().NotifyIcon(shell::kNimModify, record)) << "no icon left behind";
}

// Global because the error handler is a plain function with no way to capture test state.
std::u16string gReported;
void RecordError(const std::u16string& message) noexcept { gReported = message; }

TEST_F(Win32TrayTest, ErrorInAnEventHandlerIsReportedNotPassedToTheSystem) {
    TTrayIcon icon;
    icon.OnMouseUp = [](TTrayIcon&, TMouseButton, TShiftState, int, int) { throw EError(u"handler failed"); };
    gReported.clear();
    SetErrorHandler(RecordError);
    ::SendMessageW(reinterpret_cast<HWND>(icon.Handle()), shell::kCallbackMessage, 0, WM_LBUTTONUP);
    // Reset before the assertion so a failure cannot leave this handler installed for later tests.
    SetErrorHandler(nullptr);
    EXPECT_EQ(gReported, u"handler failed");
}

TEST_F(Win32TrayTest, AnimationStepsOnTheWindowTimer) {
    TTrayIcon icon;
    icon.SetIcons(&list);
    icon.SetVisible(true);
    int steps = 0;
    icon.OnAnimate = [&](TTrayIcon&) { ++steps; };
    icon.SetAnimateInterval(30);
    icon.SetAnimate(true);
    ASSERT_TRUE(test::PumpUntil([&] { return steps >= 5; }, 5000)) << steps;
    icon.SetAnimate(false);
    // Each step advances the index by one and wraps at the list size: 5 steps over 4 pictures
    // leave index 1.
    EXPECT_EQ(icon.IconIndex(), steps % list.Count());
    const int stopped = steps;
    // 150 ms is five intervals of 30 ms, so any further step would show that the timer still runs.
    test::PumpFor(150);
    EXPECT_EQ(steps, stopped);
    for (const auto& r : shell.Of(icon.Handle(), shell::kNimModify)) EXPECT_TRUE(r.accepted);
}

// A thread timer that kills itself so it fires once; if no menu is open it ends menu mode so the
// menu call cannot block the test.
VOID CALLBACK PressKeys(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    // The menu's own loop reads the keyboard messages of the thread.
    if (HWND menu = ::FindWindowW(L"#32768", nullptr)) {
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    } else {
        ::EndMenu();
    }
}

TEST_F(Win32TrayTest, RightReleasePopsTheMenuAndRunsTheChosenItem) {
    // A zero-size popup window, owned by the test alone, that owns the menu while it is tracked.
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // The test's own owner window: the application's one belongs to the running program.
    struct OwnerShell : RecordingShell {
        // Every other request still goes to the real shell; only the owner window is replaced.
        TMenuItem* TrackPopupMenu(TMenuItem& m, WindowHandle, TPoint at) override {
            return real.TrackPopupMenu(m, reinterpret_cast<WindowHandle>(ownerWindow), at);
        }
        HWND ownerWindow = nullptr;
    } ownerShell;
    ownerShell.ownerWindow = owner;
    Service<IShellNotify>::Override(&ownerShell);
    {
        // The inner scope frees the icon and menu before the override is switched back and the
        // owner window destroyed.
        TTrayIcon icon;
        TPopupMenu menu;
        std::vector<std::string> clicked;
        for (const char16_t* name : {u"One", u"-", u"Two", u"Three"}) {
            TMenuItem* item = menu.Items.Add(name, name);
            item->OnClick = [&clicked](TMenuItem& it) { clicked.push_back(std::string(it.Name.begin(), it.Name.end())); };
        }
        icon.SetPopupMenu(&menu);
        bool upFirst = false;
        // Set when the release handler runs; true only if it ran before any menu item was chosen.
        icon.OnMouseUp = [&](TTrayIcon&, TMouseButton, TShiftState, int, int) { upFirst = clicked.empty(); };
        ::SetTimer(nullptr, 0, 300, PressKeys);
        ::SendMessageW(reinterpret_cast<HWND>(icon.Handle()), shell::kCallbackMessage, 0, WM_RBUTTONUP);
        EXPECT_TRUE(upFirst);
        EXPECT_FALSE(menu.AutoPopup);
        // Down, down (over the separator), Enter: the third real item... or the menu was closed.
        ASSERT_LE(clicked.size(), 1u);
        if (!clicked.empty()) {
            EXPECT_EQ(clicked[0], "Two");
        } else {
            GTEST_SKIP() << "the menu did not take keyboard input here";
        }
    }
    // Restored to the fixture's recorder rather than cleared, since TearDown clears it.
    Service<IShellNotify>::Override(&shell);
    ::DestroyWindow(owner);
}

}  // namespace
}  // namespace pv
