// Holds the program's views on the screen one after the other, for screenshots: the settings window
// for all interfaces, its icon-set list opened for an interface, the context menu with its interfaces
// submenu, and several icons in the tray. Before each hold it prints "holding <view>" and flushes, so
// that a script can take its screenshot then (tools/screenshots.sh runs it under Wine inside Xvfb).
// Usage: screenshot_views [milliseconds per view, 3000 when not given]
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/process_setup.h"
#include "app/program.h"
#include "netmon/interface_table.h"
#include "platform/icons.h"
#include "platform/win32/application.h"
#include "platform/win32/com.h"
#include "tray/tray_icon.h"
#include "win32/adapter_row.h"
#include "win32/pump.h"
#include "win32app/main_window.h"

namespace pv {
namespace {

constexpr DWORD kDefaultHoldMs = 3000;

void Announce(const char* view) {
    std::printf("holding %s\n", view);
    std::fflush(stdout);
}

// The settings window for all interfaces, then for an interface with its icon-set list open, then
// the all-interfaces icon's menu with its interfaces submenu opened from the keyboard.
void HoldSettingsAndMenu(DWORD ms) {
    win32::MainWindow window(reinterpret_cast<HWND>(win32::TheApplication().OwnerWindow()));
    TProgram program(window);
    window.Attach(&program);
    program.Initialise();
    if (program.Terminated()) return;
    program.Timer()->SetEnabled(false);  // the interfaces below are the only ones
    TInterfaceEntry* lan = program.Intfs()->AddIntf(test::AdapterRow(1, u"Ethernet", true));
    program.Intfs()->AddIntf(test::AdapterRow(2, u"Wi-Fi", false));
    program.Settings()->FillInterfaceList();

    program.Settings()->ShowForIntf(kAllIntfsKey);
    ::SetWindowPos(window.Hwnd(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::RedrawWindow(window.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Announce("settings");
    test::PumpFor(ms);

    program.Settings()->ShowForIntf(lan->Key);
    const HWND iconSets = window.Controls()->Control(TControlId::ComboBoxIconSet);
    ::SendMessageW(iconSets, CB_SHOWDROPDOWN, TRUE, 0);
    Announce("icon-sets");
    test::PumpFor(ms);
    ::SendMessageW(iconSets, CB_SHOWDROPDOWN, FALSE, 0);

    static DWORD holdMs;
    holdMs = ms;
    // Opens the interfaces submenu from the keyboard, so that its pictures show; closes the menu later.
    ::SetTimer(nullptr, 0, ms / 4, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        INPUT in[4] = {};
        const WORD keys[2] = {VK_DOWN, VK_RIGHT};
        for (int i = 0; i < 4; ++i) {
            in[i].type = INPUT_KEYBOARD;
            in[i].ki.wVk = keys[i / 2];
            in[i].ki.dwFlags = (i % 2) != 0 ? KEYEVENTF_KEYUP : 0;
        }
        ::SendInput(4, in, sizeof(INPUT));
        Announce("menu");
        ::SetTimer(nullptr, 0, holdMs, [](HWND, UINT, UINT_PTR id2, DWORD) {
            ::KillTimer(nullptr, id2);
            ::EndMenu();
        });
    });
    ::SetCursorPos(300, 120);
    program.Menus()->ShowIntfMenu(*program.Intfs()->ByIndex(0));
    program.ShutDown();
}

// Four icons with coloured pictures and the application's icon, in the tray together.
void HoldTrayIcons(DWORD ms) {
    TImageList list;
    for (std::uint32_t argb : {0xFFE03030u, 0xFF30C030u, 0xFF3060E0u, 0xFFE0C020u}) {
        std::vector<std::uint32_t> px(256, argb);
        for (int i = 0; i < 16; ++i) px[static_cast<std::size_t>(i) * 16 + i] = 0xFFFFFFFFu;  // a diagonal
        TIcon icon(Icons().CreateIconFromPixels(16, 16, px.data()));
        list.AddIcon(icon.Handle());
    }
    std::vector<std::unique_ptr<TTrayIcon>> icons;
    for (int i = 0; i < 4; ++i) {
        auto icon = std::make_unique<TTrayIcon>();
        icon->SetIcons(&list);
        icon->SetVisible(true);
        icon->SetIconIndex(i);
        icon->SetHint(u"Icon " + std::u16string(1, static_cast<char16_t>(u'1' + i)));
        icons.push_back(std::move(icon));
    }
    TTrayIcon app;
    app.SetVisible(true);  // the application's icon
    Announce("tray");
    test::PumpFor(ms);
}

}  // namespace
}  // namespace pv

int main(int argc, char** argv) {
    using namespace pv;
    const DWORD ms = argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : kDefaultHoldMs;
    win32::ComScope com(COINIT_APARTMENTTHREADED);  // the icon sets' pictures are decoded through COM
    SetUpProcessWide();
    win32::TheApplication().CreateOwnerWindow();
    HoldSettingsAndMenu(ms);
    HoldTrayIcons(ms);
    win32::TheApplication().DestroyOwnerWindow();
    TearDownProcessWide();
    return 0;
}
