// The notification area on Windows: Shell_NotifyIconW with the full-size record, "TaskbarCreated",
// the keyboard state, and the tray's popup menus.
// The portable headers come first: windows.h defines macros with the names of some of their constants.
#include "platform/shell_notify.h"

#include "platform/menu.h"

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

#include "platform/win32/native_menu.h"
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
static_assert(WM_USER + 1 == shell::kCallbackMessage);

HWND AsWindow(WindowHandle h) { return reinterpret_cast<HWND>(h); }

template <std::size_t N>
void CopyText(WCHAR (&dst)[N], const std::array<char16_t, N>& src) {
    std::memcpy(dst, src.data(), sizeof dst);
    dst[N - 1] = L'\0';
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

    TShiftState KeyShift() override {
        TShiftState shift = 0;
        if (::GetKeyState(VK_SHIFT) < 0) shift |= kShiftKey;
        if (::GetKeyState(VK_MENU) < 0) shift |= kAltKey;
        if (::GetKeyState(VK_CONTROL) < 0) shift |= kCtrlKey;
        return shift;
    }

    void ProcessMessages() override { DispatchWaitingMessages(); }

    TMenuItem* TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) override {
        return TrackMenuAt(menu, nullptr, AsWindow(owner), POINT{at.X, at.Y});
    }
};

}  // namespace
}  // namespace win32

template <> IShellNotify& DefaultService<IShellNotify>() {
    static win32::Win32ShellNotify s;
    return s;
}

}  // namespace pv
