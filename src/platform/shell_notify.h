#pragma once
// The notification area: one shell request for one icon, the taskbar's re-creation message, the
// keyboard state that a callback is read with, and the popup menu that a tray icon may show. The
// hidden window that gives each icon its identity and receives its callbacks (decoded into events),
// and the icon's window timer, come from the windowing service (platform/windowing.h); the cursor
// position from the monitors service (platform/monitors.h).
#include <array>
#include <cstdint>
#include <string>

#include "platform/icons.h"
#include "platform/service.h"
#include "platform/types.h"

namespace pv {

struct TMenuItem;

// Shell requests and the fields they carry. (Prefixed names: windows.h defines the plain ones as
// macros.)
namespace shell {
inline constexpr std::uint32_t kNimAdd = 0x0;
inline constexpr std::uint32_t kNimModify = 0x1;
inline constexpr std::uint32_t kNimDelete = 0x2;

inline constexpr std::uint32_t kNifMessage = 0x01;
inline constexpr std::uint32_t kNifIcon = 0x02;
inline constexpr std::uint32_t kNifTip = 0x04;
inline constexpr std::uint32_t kNifInfo = 0x10;

// The message number the shell calls an icon's window back with (WM_USER + 1).
inline constexpr std::uint32_t kCallbackMessage = 0x0401;

inline constexpr char16_t kTaskbarCreated[] = u"TaskbarCreated";

// Text capacities of the record, terminating NUL included.
inline constexpr std::size_t kTipSize = 128;
inline constexpr std::size_t kInfoSize = 256;
inline constexpr std::size_t kInfoTitleSize = 64;
}  // namespace shell

// One icon's record as every request sends it: the fields of the system's record that the program
// fills, in the system's order. The backend copies it into the full-size system record (all other
// bytes zero). Texts are NUL-terminated.
struct TNotifyIconData {
    WindowHandle Wnd = 0;
    std::uint32_t ID = 0;
    std::uint32_t Flags = 0;
    std::uint32_t CallbackMessage = 0;
    IconHandle Icon = 0;
    std::array<char16_t, shell::kTipSize> Tip{};
    std::array<char16_t, shell::kInfoSize> Info{};
    std::uint32_t Timeout = 0;
    std::array<char16_t, shell::kInfoTitleSize> InfoTitle{};
    std::uint32_t InfoFlags = 0;
};

// Copies at most capacity - 1 units of the text into a NUL-terminated field; the rest is zeroed.
// A cut never splits a surrogate pair (the shell would show a broken character).
template <std::size_t N>
void SetField(std::array<char16_t, N>& field, const std::u16string& text) {
    field.fill(0);
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
}

template <std::size_t N>
std::u16string FieldText(const std::array<char16_t, N>& field) {
    std::size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return std::u16string(field.data(), n);
}

// Shift, Alt and Ctrl as read from the keyboard, plus the mouse button of a message.
using TShiftState = std::uint32_t;
inline constexpr TShiftState kShiftKey = 0x01;
inline constexpr TShiftState kAltKey = 0x02;
inline constexpr TShiftState kCtrlKey = 0x04;
inline constexpr TShiftState kLeftButton = 0x08;
inline constexpr TShiftState kRightButton = 0x10;
inline constexpr TShiftState kMiddleButton = 0x20;

class IShellNotify {
public:
    virtual ~IShellNotify() = default;
    // One Shell_NotifyIcon request (kNimAdd, kNimModify, kNimDelete); true when the shell accepted it.
    virtual bool NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) = 0;
    // The number of the "TaskbarCreated" message, which the shell broadcasts to every top-level
    // window when the taskbar is (re-)created; registered so that it also reaches this process.
    virtual std::uint32_t RegisterTaskbarCreated() = 0;

    // Shift, Alt and Ctrl as the keyboard state reports them now (a key counts as down when the
    // high bit of its state is set).
    virtual TShiftState KeyShift() = 0;

    // Handles the messages waiting in the queue once, then returns.
    virtual void ProcessMessages() = 0;
    // Shows the menu's items at a screen position for the owner window and waits until the user
    // chose an item or dismissed the menu; returns the chosen item, or nullptr.
    virtual TMenuItem* TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) = 0;
};

inline IShellNotify& ShellNotify() { return Service<IShellNotify>::Get(); }

}  // namespace pv
