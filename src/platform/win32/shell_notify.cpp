// The notification area on Windows: Shell_NotifyIconW with the full-size record, one hidden
// top-level window per icon, "TaskbarCreated", keyboard and cursor state, window timers and
// popup menus built from menu items.
// The portable headers come first: windows.h defines macros with the names of some of their constants.
#include "platform/shell_notify.h"

#include "platform/menu.h"
#include "platform/errors.h"

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/application.h"
#include "platform/win32/handler_window.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

// The record is sent at its full size (with guidItem and hBalloonIcon). On 32-bit Windows these
// are the documented offsets; a 64-bit build has the same fields with wider handles.
#ifndef _WIN64
static_assert(sizeof(NOTIFYICONDATAW) == 956);
static_assert(offsetof(NOTIFYICONDATAW, szTip) == 24);
static_assert(offsetof(NOTIFYICONDATAW, szInfo) == 288);
static_assert(offsetof(NOTIFYICONDATAW, uTimeout) == 800);
static_assert(offsetof(NOTIFYICONDATAW, szInfoTitle) == 804);
static_assert(offsetof(NOTIFYICONDATAW, dwInfoFlags) == 932);
#endif
static_assert(sizeof(NOTIFYICONDATAW::szTip) / sizeof(WCHAR) == shell::kTipSize);
static_assert(sizeof(NOTIFYICONDATAW::szInfo) / sizeof(WCHAR) == shell::kInfoSize);
static_assert(sizeof(NOTIFYICONDATAW::szInfoTitle) / sizeof(WCHAR) == shell::kInfoTitleSize);
static_assert(NIM_ADD == shell::kNimAdd && NIM_MODIFY == shell::kNimModify && NIM_DELETE == shell::kNimDelete);
static_assert(NIF_MESSAGE == shell::kNifMessage && NIF_ICON == shell::kNifIcon && NIF_TIP == shell::kNifTip &&
              NIF_INFO == shell::kNifInfo);
static_assert(NIN_BALLOONHIDE == shell::kNinBalloonHide && NIN_BALLOONTIMEOUT == shell::kNinBalloonTimeout &&
              NIN_BALLOONUSERCLICK == shell::kNinBalloonUserClick);
static_assert(WM_MOUSEMOVE == shell::kWmMouseMove && WM_MBUTTONDBLCLK == shell::kWmMButtonDblClk &&
              WM_QUERYENDSESSION == msg::kQueryEndSession && WM_ENDSESSION == msg::kEndSession &&
              WM_TIMER == msg::kTimer);

constexpr wchar_t kIconWindowClass[] = L"PulsivoTrayIconWindow";

HWND AsWindow(WindowHandle h) { return reinterpret_cast<HWND>(h); }

template <std::size_t N>
void CopyText(WCHAR (&dst)[N], const std::array<char16_t, N>& src) {
    std::memcpy(dst, src.data(), sizeof dst);
    dst[N - 1] = L'\0';
}

// Builds a native menu from menu items; `items` maps command ids (index + 1) back to the items.
HMENU BuildMenu(TMenuItem& parent, std::vector<TMenuItem*>& items) {
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return nullptr;
    for (auto& child : parent.Items) {
        TMenuItem& item = *child;
        if (item.IsSeparator()) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING | (item.Checked ? MF_CHECKED : 0u) | (item.Enabled ? 0u : MF_GRAYED);
        if (!item.Items.empty()) {
            HMENU sub = BuildMenu(item, items);
            if (sub == nullptr) continue;
            if (!::AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), W(item.Caption)))
                ::DestroyMenu(sub);
            continue;
        }
        items.push_back(&item);
        const UINT id = static_cast<UINT>(items.size());
        ::AppendMenuW(menu, flags, id, W(item.Caption));
        if (item.Default) ::SetMenuDefaultItem(menu, id, FALSE);
    }
    return menu;
}

class Win32ShellNotify : public IShellNotify {
public:
    bool NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) override {
        NOTIFYICONDATAW nid;
        std::memset(&nid, 0, sizeof nid);
        nid.cbSize = sizeof nid;
        nid.hWnd = AsWindow(data.Wnd);
        nid.uID = data.ID;
        nid.uFlags = data.Flags;
        nid.uCallbackMessage = data.CallbackMessage;
        nid.hIcon = reinterpret_cast<HICON>(data.Icon);
        CopyText(nid.szTip, data.Tip);
        CopyText(nid.szInfo, data.Info);
        nid.uTimeout = data.Timeout;
        CopyText(nid.szInfoTitle, data.InfoTitle);
        nid.dwInfoFlags = data.InfoFlags;
        return ::Shell_NotifyIconW(operation, &nid) != FALSE;
    }

    std::uint32_t RegisterTaskbarCreated() override {
        const UINT message = ::RegisterWindowMessageW(W(shell::kTaskbarCreated));
        // An elevated process would otherwise never hear the (unelevated) shell's broadcast.
        if (message != 0) ::ChangeWindowMessageFilter(message, MSGFLT_ADD);
        return message;
    }

    WindowHandle CreateIconWindow(MessageHandler handler) override {
        return reinterpret_cast<WindowHandle>(CreateHandlerWindow(kIconWindowClass, std::move(handler)));
    }

    void DestroyIconWindow(WindowHandle window) override { DestroyHandlerWindow(AsWindow(window)); }

    std::intptr_t DefaultAnswer(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) override {
        return ::DefWindowProcW(AsWindow(window), message, wParam, lParam);
    }

    TShiftState KeyShift() override {
        TShiftState shift = 0;
        if (::GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
        if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
        if (::GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
        return shift;
    }

    bool CursorPos(TPoint& pos) override {
        POINT pt{};
        if (!::GetCursorPos(&pt)) return false;
        pos = TPoint{pt.x, pt.y};
        return true;
    }

    bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) override {
        return ::SetTimer(AsWindow(window), id, intervalMs, nullptr) != 0;
    }
    void StopTimer(WindowHandle window, std::uintptr_t id) override { ::KillTimer(AsWindow(window), id); }

    void SetForegroundWindow(WindowHandle window) override { ::SetForegroundWindow(AsWindow(window)); }

    void ProcessMessages() override {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Left for the message loop that owns it.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    TMenuItem* TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) override {
        std::vector<TMenuItem*> items;
        HMENU popup = BuildMenu(menu, items);
        if (popup == nullptr) return nullptr;
        const UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY |
                           (::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
        const BOOL chosen = ::TrackPopupMenu(popup, flags, at.X, at.Y, 0, AsWindow(owner), nullptr);
        ::DestroyMenu(popup);
        // Lets the menu close properly when the user clicks elsewhere after it was dismissed.
        ::PostMessageW(AsWindow(owner), WM_NULL, 0, 0);
        if (chosen <= 0 || static_cast<std::size_t>(chosen) > items.size()) return nullptr;
        return items[static_cast<std::size_t>(chosen) - 1];
    }
};

}  // namespace
}  // namespace win32

template <> IShellNotify& DefaultService<IShellNotify>() {
    static win32::Win32ShellNotify s;
    return s;
}

}  // namespace pv
