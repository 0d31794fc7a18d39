// The settings window's real controls against the program's model, the owner-drawn icon set list, and
// the context menu as Windows builds and shows it (menus stay inside this process under Wine).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "win32/surface.h"

#include <string>
#include <vector>

#include "app/program.h"
#include "netmon/interface_table.h"
#include "platform/win32/application.h"
#include "platform/win32/native_menu.h"
#include "settings/language_table.h"
#include "tray/tray_icon.h"
#include "win32/adapter_row.h"
#include "win32/program_window.h"
#include "win32/pump.h"
#include "win32app/main_window.h"

namespace pv {
namespace {

using I = TControlId;

class SettingsWindowWin32 : public test::ProgramWindowTest {
protected:
    TInterfaceEntry& Add(std::uint32_t n, const std::u16string& alias, bool up = true) {
        TInterfaceEntry* e = program->Intfs()->AddIntf(test::AdapterRow(n, alias, up));
        program->Settings()->FillInterfaceList();
        return *e;
    }
    // The control's own visibility (the window itself may be hidden).
    static bool Shows(HWND h) { return (::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0; }
    HWND Ctl(TControlId id) const { return window->Controls()->Control(id); }
    RECT ClientRectOf(HWND h) const {
        RECT r{};
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, window->Hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // Every control sits where the model says at this DPI.
    void ExpectLayout(int dpi) {
        for (const TControl* c : program->Settings()->Controls().All()) {
            const std::string name(c->Name.begin(), c->Name.end());
            HWND h = Ctl(c->Id);
            const RECT r = ClientRectOf(h);
            const auto S = [dpi](int v) { return ScaleByDpi(v, dpi); };
            if (c->AutoSize && c->RightAligned) {
                EXPECT_EQ(r.right, S(c->Left + c->Width)) << name << " keeps its right edge";
            } else {
                EXPECT_EQ(r.left, S(c->Left)) << name;
            }
            EXPECT_EQ(r.top, S(c->Top)) << name;
            if (c->AutoSize) continue;
            EXPECT_EQ(r.right - r.left, S(c->Width)) << name;
            if (c->Kind != TControlKind::ComboBox) {
                EXPECT_EQ(r.bottom - r.top, S(c->Height)) << name;
            }
        }
        // The owner-drawn list: items and the selection field are 22 design pixels high.
        EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIconSet), CB_GETITEMHEIGHT, 0, 0), ScaleByDpi(22, dpi));
        // The selection field: Windows answers the height that was set, Wine that height plus its
        // two pixels of padding.
        const LRESULT field = ::SendMessageW(Ctl(I::ComboBoxIconSet), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        EXPECT_TRUE(field == ScaleByDpi(22, dpi) || field == ScaleByDpi(22, dpi) + 2) << field;
        RECT client{};
        ::GetClientRect(window->Hwnd(), &client);
        EXPECT_EQ(client.right, ScaleByDpi(466, dpi));
    }
};

int ChildWindows(HWND parent) {
    int count = 0;
    ::EnumChildWindows(parent, [](HWND, LPARAM p) -> BOOL { return ++*reinterpret_cast<int*>(p), TRUE; },
                       reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST_F(SettingsWindowWin32, TheWindowIsThereFromTheStartItsControlsComeWhenItIsFirstShown) {
    // Other programs find the window at once; nothing inside it is made until it is shown.
    EXPECT_EQ(::FindWindowW(L"TfrmMainPLV", nullptr), window->Hwnd());
    EXPECT_EQ(ChildWindows(window->Hwnd()), 0);
    // Changes to the model meanwhile (a new interface, the list refilled) reach the controls made later.
    Add(1, u"LAN");
    Add(2, u"WiFi");
    program->Settings()->SelectIntfItem(2);
    program->Settings()->ShowSettings();
    EXPECT_GT(ChildWindows(window->Hwnd()), 10);
    const TSettingsControls& model = program->Settings()->Controls();
    ASSERT_EQ(model.ComboBoxIntf.Items.size(), 3u);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIntf), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIntf), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIconSet), CB_GETCOUNT, 0, 0),
              static_cast<LRESULT>(model.ComboBoxIconSet.Items.size()));
    EXPECT_TRUE(Shows(Ctl(I::CheckBoxShowIcon))) << "an interface's entry is loaded";
    ExpectLayout(96);
    program->Settings()->HideAndTrimMemory();
}

TEST_F(SettingsWindowWin32, TheWindowsMessagesReachTheProgramAsItsRequests) {
    enum class Start { Shown, Hidden, Minimised };
    struct Case {
        const char* what;
        Start start;
        UINT message;
        WPARAM wParam;
        LRESULT answer;
        bool visible, minimised;
    };
    for (const Case& c : {
             Case{"minimise", Start::Shown, WM_SYSCOMMAND, SC_MINIMIZE, 0, false, false},
             Case{"close from the window menu", Start::Shown, WM_SYSCOMMAND, SC_CLOSE, 0, false, false},
             Case{"close", Start::Shown, WM_CLOSE, 0, 0, false, false},
             Case{"maximise: never", Start::Shown, WM_SYSCOMMAND, SC_MAXIMIZE, 0, true, false},
             Case{"restore: the window's own", Start::Minimised, WM_SYSCOMMAND, SC_RESTORE, 0, true, false},
             Case{"show the settings (from another program)", Start::Hidden, win32::kMsgShowSettings, 0, 0, true, false},
             Case{"may the session end", Start::Shown, WM_QUERYENDSESSION, 0, TRUE, true, false},
             Case{"the session end cancelled", Start::Shown, WM_ENDSESSION, FALSE, 0, true, false},
         }) {
        if (window->Minimized()) window->ShowWindow(SW_RESTORE);  // each case starts on its own
        if (c.start == Start::Hidden) {
            program->Settings()->HideAndTrimMemory();
        } else {
            program->Settings()->ShowSettings();
            if (c.start == Start::Minimised) window->ShowWindow(SW_MINIMIZE);
        }
        EXPECT_EQ(window->Minimized(), c.start == Start::Minimised) << c.what;
        EXPECT_EQ(::SendMessageW(window->Hwnd(), c.message, c.wParam, 0), c.answer) << c.what;
        EXPECT_EQ(window->Visible(), c.visible) << c.what;
        EXPECT_EQ(window->Minimized(), c.minimised) << c.what;
        EXPECT_FALSE(::IsZoomed(window->Hwnd())) << c.what;
        EXPECT_FALSE(program->Exiting()) << c.what;
    }
    program->Settings()->HideAndTrimMemory();
}

TEST_F(SettingsWindowWin32, ControlsSitWhereTheModelSaysAndFollowTheDpi) {
    Add(1, u"LAN");
    ASSERT_EQ(window->Controls()->Dpi(), 96u) << "Xvfb runs at 96 pixels per inch";
    ExpectLayout(96);
    RECT suggested{};
    ::GetWindowRect(window->Hwnd(), &suggested);
    RECT wanted{0, 0, ScaleByDpi(466, 144), ScaleByDpi(277, 144)};
    ::AdjustWindowRectEx(&wanted, static_cast<DWORD>(::GetWindowLongW(window->Hwnd(), GWL_STYLE)), TRUE,
                         static_cast<DWORD>(::GetWindowLongW(window->Hwnd(), GWL_EXSTYLE)));
    suggested.right = suggested.left + (wanted.right - wanted.left);
    suggested.bottom = suggested.top + (wanted.bottom - wanted.top);
    ::SendMessageW(window->Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    ExpectLayout(144);
    // A later move of a control follows at the new scale.
    program->Settings()->SelectIntfItem(1);
    EXPECT_EQ(ClientRectOf(Ctl(I::CheckBoxShowInet)).top, ScaleByDpi(104, 144));
    program->Settings()->SelectIntfItem(0);
    EXPECT_EQ(ClientRectOf(Ctl(I::CheckBoxShowInet)).top, ScaleByDpi(123, 144));
}

TEST_F(SettingsWindowWin32, MirrorShowsTheLoadedEntry) {
    TInterfaceEntry& lan = Add(1, u"LAN & Co");
    lan.OwnIcon = true;
    program->Settings()->SelectIntfItem(1);
    EXPECT_FALSE(Shows(Ctl(I::RadioBtnAlways)));
    EXPECT_TRUE(Shows(Ctl(I::CheckBoxShowIcon)));
    EXPECT_EQ(::SendMessageW(Ctl(I::CheckBoxShowIcon), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIntf), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIntf), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIconSet), CB_GETCOUNT, 0, 0), program->Sets()->Count());
    ASSERT_GE(program->Settings()->Controls().ComboBoxIconSet.ItemIndex, 0);
    EXPECT_EQ(::SendMessageW(Ctl(I::ComboBoxIconSet), CB_GETCURSEL, 0, 0),
              program->Settings()->Controls().ComboBoxIconSet.ItemIndex);
    EXPECT_FALSE(::IsWindowEnabled(Ctl(I::BtnApply)));
    program->Settings()->SelectIntfItem(0);
    EXPECT_TRUE(Shows(Ctl(I::RadioBtnAlways)));
    EXPECT_FALSE(Shows(Ctl(I::CheckBoxShowIcon)));
    const LRESULT always = ::SendMessageW(Ctl(I::RadioBtnAlways), BM_GETCHECK, 0, 0);
    const LRESULT only = ::SendMessageW(Ctl(I::RadioBtnOnly), BM_GETCHECK, 0, 0);
    EXPECT_EQ((always == BST_CHECKED) + (only == BST_CHECKED), 1) << "exactly one radio button";
}

TEST_F(SettingsWindowWin32, ClicksOnTheRealControlsReachTheForm) {
    Add(1, u"LAN");
    program->Settings()->SelectIntfItem(1);
    ::SendMessageW(Ctl(I::CheckBoxShowInet), BM_CLICK, 0, 0);
    EXPECT_TRUE(::IsWindowEnabled(Ctl(I::BtnApply)));
    EXPECT_EQ(::SendMessageW(Ctl(I::CheckBoxShowInet), BM_GETCHECK, 0, 0),
              program->Settings()->Controls().CheckBoxShowInet.Checked ? BST_CHECKED : BST_UNCHECKED);
    // Choosing another entry drops the change.
    ::SendMessageW(Ctl(I::ComboBoxIntf), CB_SETCURSEL, 0, 0);
    ::SendMessageW(window->Hwnd(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(Ctl(I::ComboBoxIntf)), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(Ctl(I::ComboBoxIntf)));
    EXPECT_EQ(program->Settings()->Controls().ComboBoxIntf.ItemIndex, 0);
    EXPECT_FALSE(::IsWindowEnabled(Ctl(I::BtnApply)));
    // Radio buttons: the model sets both.
    const bool alwaysWas = program->Settings()->Controls().RadioBtnAlways.Checked;
    ::SendMessageW(Ctl(alwaysWas ? I::RadioBtnOnly : I::RadioBtnAlways), BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageW(Ctl(I::RadioBtnAlways), BM_GETCHECK, 0, 0), alwaysWas ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_EQ(::SendMessageW(Ctl(I::RadioBtnOnly), BM_GETCHECK, 0, 0), alwaysWas ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_TRUE(::IsWindowEnabled(Ctl(I::BtnApply)));
}

TEST_F(SettingsWindowWin32, EscapeDoesNotCancelAndEnterPressesOk) {
    program->Settings()->ShowSettings();
    ASSERT_TRUE(::IsWindowVisible(window->Hwnd()));
    EXPECT_NE(::GetDlgCtrlID(Ctl(I::BtnCancel)), IDCANCEL);
    EXPECT_EQ(::GetDlgCtrlID(Ctl(I::BtnOk)), IDOK);
    EXPECT_EQ(LOWORD(::SendMessageW(window->Hwnd(), DM_GETDEFID, 0, 0)), IDOK);
    // A key pressed in a control with the focus, through the program's own message loop, which
    // hands it to the dialog manager.
    const auto press = [&](TControlId focus, WPARAM key) {
        ::SetFocus(Ctl(focus));
        ASSERT_EQ(::GetFocus(), Ctl(focus));
        ::PostMessageW(Ctl(focus), WM_KEYDOWN, key, 0);
        ::PostQuitMessage(0);  // taken after the key: the loop returns once the key is handled
        win32::MainWindow::RunMessageLoop(window->Hwnd());
    };
    press(I::ComboBoxIconSet, VK_ESCAPE);
    EXPECT_TRUE(::IsWindowVisible(window->Hwnd())) << "Escape is not bound to Cancel";
    press(I::ComboBoxIntf, VK_RETURN);
    EXPECT_FALSE(::IsWindowVisible(window->Hwnd())) << "Enter presses OK, which hides the window without changes";
}

TEST_F(SettingsWindowWin32, OwnerDrawnListPaintsSixPictures) {
    const TIconSet& set = *program->Sets()->GetIconSet(0);
    using K = TPictureKind;
    for (TPictureKind kind : {K::Idle, K::Both, K::SentOnly, K::ReceivedOnly, K::Down, K::Overlay})
        ASSERT_NE(program->Sets()->Picture(set, kind, 16, false), 0u) << "the first shipped set has all six pictures";
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    const std::uint32_t bg = GetRValue(window) << 16 | GetGValue(window) << 8 | GetBValue(window);
    test::Surface s(240, 24, RGB(255, 0, 255));
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_COMBOBOX;
    di.CtlID = static_cast<UINT>(::GetDlgCtrlID(Ctl(I::ComboBoxIconSet)));
    di.itemID = 0;
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = Ctl(I::ComboBoxIconSet);
    di.hDC = s.Dc();
    di.rcItem = {0, 0, 229, 22};
    ::SendMessageW(this->window->Hwnd(), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    // Each cell holds a picture: some pixel differs from the background; the gaps are background.
    for (int i = 0; i < 6; ++i) {
        const int left = 4 + 34 * i;
        bool drawn = false;
        for (int y = 3; y < 19; ++y)
            for (int x = left; x < left + 16; ++x) drawn = drawn || s.Px(x, y) != bg;
        EXPECT_TRUE(drawn) << "picture " << i;
        for (int y = 0; y < 22; ++y) EXPECT_EQ(s.Px(left + 24, y), bg) << "gap after picture " << i;
    }
    EXPECT_EQ(s.Px(2, 1), bg) << "the item is filled with the window colour";
    EXPECT_EQ(s.Px(235, 10), 0xFF00FFu) << "nothing is drawn outside the item";
    // Each drawn block equals the picture as the system draws the icon on the same background.
    test::Surface ref(16, 16, window);
    ::DrawIconEx(ref.Dc(), 0, 0, reinterpret_cast<HICON>(program->Sets()->Picture(set, K::Down, 16, false)), 16, 16, 0,
                 nullptr, DI_NORMAL);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(s.Px(4 + 34 * 4 + x, 3 + y), ref.Px(x, y)) << x << "," << y;
}

TEST_F(SettingsWindowWin32, BuiltPopupMenuHasItsItemsDefaultAndPictures) {
    TInterfaceEntry& lan = Add(1, u"R&D");
    lan.Internet = false;
    Add(2, u"Down", false);
    // Shows the menu and closes it from inside its loop.
    ::SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        ::EndMenu();
    });
    program->Menus()->ShowIntfMenu(*program->Intfs()->ByIndex(0));
    ASSERT_NE(program->Menus()->IntfMenu(), nullptr);
    const win32::BuiltMenu built = win32::BuildMenu(program->Menus()->IntfMenu()->Items);
    HMENU menu = built.Menu.Get();
    ASSERT_EQ(::GetMenuItemCount(menu), 8);
    EXPECT_EQ(::GetMenuDefaultItem(menu, TRUE, 0), 2u) << "network connections is the default";
    HMENU sub = ::GetSubMenu(menu, 0);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(::GetMenuItemCount(sub), 2);
    wchar_t text[64];
    ::GetMenuStringW(sub, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"R&&D");
    for (int i = 0; i < 2; ++i) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_BITMAP;
        ASSERT_TRUE(::GetMenuItemInfoW(sub, static_cast<UINT>(i), TRUE, &mii));
        ASSERT_NE(mii.hbmpItem, nullptr) << i;
        DIBSECTION ds{};
        ASSERT_EQ(::GetObjectW(mii.hbmpItem, sizeof ds, &ds), static_cast<int>(sizeof ds)) << "a DIB section";
        EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
        EXPECT_EQ(ds.dsBm.bmWidth, 16);
        const auto* px = static_cast<const std::uint32_t*>(ds.dsBm.bmBits);
        bool opaque = false;
        for (int k = 0; k < 256; ++k) {
            const std::uint32_t a = px[k] >> 24;
            opaque = opaque || a == 255;
            // Premultiplied: no colour channel exceeds alpha.
            ASSERT_LE((px[k] >> 16) & 0xFF, a);
            ASSERT_LE(px[k] & 0xFF, a);
        }
        EXPECT_TRUE(opaque) << i;
    }
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_BITMAP;
    ::GetMenuItemInfoW(menu, 2, TRUE, &mii);
    EXPECT_EQ(mii.hbmpItem, nullptr) << "command items have no picture";
}

TEST_F(SettingsWindowWin32, TickRemovingTheEntryOfAnOpenMenuDoesNotCrash) {
    TInterfaceEntry& lan = Add(1, u"LAN");
    static TProgram* current = nullptr;
    static std::u16string key;
    current = program.get();
    key = lan.Key;
    // The right click as the notification area delivers it to the icon's window.
    ::SendMessageW(reinterpret_cast<HWND>(program->Display()->TrayIconOf(lan)->Handle()), shell::kCallbackMessage, 0, WM_RBUTTONDOWN);
    ::SendMessageW(reinterpret_cast<HWND>(program->Display()->TrayIconOf(lan)->Handle()), shell::kCallbackMessage, 0, WM_RBUTTONUP);
    // Inside the menu's loop: the entry and its icon go away, then the menu closes.
    ::SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        if (current->Menus()->MenuOpen()) {
            current->Intfs()->Remove(key);
            current->Settings()->FillInterfaceList();
        }
        ::EndMenu();
    });
    ASSERT_TRUE(test::PumpUntil([&] { return program->Intfs()->Find(key) == nullptr; }, 5000));
    test::PumpFor(100);
    EXPECT_FALSE(program->Menus()->MenuOpen());
    ASSERT_NE(program->Menus()->IntfMenu(), nullptr);
    // Any command of that menu now does nothing.
    for (auto& item : program->Menus()->IntfMenu()->Items.Items)
        if (!item->IsSeparator() && IntfCommandOf(*item) != TIntfCommand::Exit) item->OnClick(*item);
    EXPECT_FALSE(::IsWindowVisible(window->Hwnd()));
    EXPECT_EQ(program->Intfs()->Count(), 1);
}

// Whether a popup menu of this thread is on the screen.
bool PopupMenuShown() {
    HWND h = nullptr;
    while ((h = ::FindWindowExW(nullptr, h, L"#32768", nullptr)) != nullptr)
        if (::IsWindowVisible(h) && ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId()) return true;
    return false;
}

TEST_F(SettingsWindowWin32, OfTwoRightClicksWaitingBeforeTheMenuOnlyTheNewestOpensOne) {
    TInterfaceEntry& lan = Add(1, u"LAN");
    static TProgram* current = nullptr;
    static std::vector<std::u16string> opened;
    static bool shownBefore = false;
    current = program.get();
    // The right click as the notification area delivers it to an icon's window.
    const auto rightClick = [](TInterfaceEntry& e, bool posted) {
        HWND icon = reinterpret_cast<HWND>(current->Display()->TrayIconOf(e)->Handle());
        for (LPARAM m : {WM_RBUTTONDOWN, WM_RBUTTONUP}) {
            if (posted) {
                ::PostMessageW(icon, shell::kCallbackMessage, 0, m);
            } else {
                ::SendMessageW(icon, shell::kCallbackMessage, 0, m);
            }
        }
    };
    // Both clicks handled before the main window's loop runs; or the second one still waiting in the
    // queue behind the first one's message, so that it arrives while the first menu is prepared.
    for (bool secondWaits : {false, true}) {
        opened.clear();
        shownBefore = false;
        rightClick(lan, false);
        rightClick(*program->Intfs()->ByIndex(0), secondWaits);
        // Plays the user: notes each menu that shows, by the key its items carry, and dismisses it.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            const bool shown = PopupMenuShown() && current->Menus()->IntfMenu() != nullptr;
            if (shown && !shownBefore) opened.push_back(current->Menus()->IntfMenu()->Items.Items.back()->Key);
            if (shown) ::EndMenu();
            shownBefore = shown;
        });
        test::PumpFor(2000);
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(opened, (std::vector<std::u16string>{kAllIntfsKey})) << secondWaits;
        EXPECT_FALSE(program->Menus()->MenuOpen()) << secondWaits;
    }
}

}  // namespace
}  // namespace pv
