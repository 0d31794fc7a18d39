#pragma once
// Message boxes on Linux: a dialog over the settings window while it is open, else a desktop notification, with the box's default button as the answer at
// once (nobody is asked), or one line on standard error when no notification server answers.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/linux/notifications.h"

namespace pv::linuxsys {

// "pulsivo: <caption>: <text>\n" in UTF-8: line breaks become spaces, control characters go.
std::string MessageLine(std::u16string_view caption, std::u16string_view text);

// The notification's look by the box's icon (MB_ICONERROR, MB_ICONWARNING, MB_ICONINFORMATION).
TNotificationKind MessageKind(std::uint32_t flags) noexcept;

// Shows the box's caption and text as a notification on the bus (nullptr: no bus), else writes its
// line on standard error. True when a notification server took it.
bool ShowMessage(GDBusConnection* bus, std::u16string_view text, std::u16string_view caption, std::uint32_t flags);

// Shows a box in a window of the program's own when one is open to carry it (true), else nothing
// (false). Set by the program while it has such a window; the message box service asks it first.
using TMessageDialog =
    std::function<bool(std::u16string_view text, std::u16string_view caption, std::uint32_t flags)>;
void SetMessageDialog(TMessageDialog dialog);
// The box in the program's open window, when there is one to carry it.
bool ShowInMessageDialog(std::u16string_view text, std::u16string_view caption, std::uint32_t flags);

// The button a box of these flags has by default (its type and default-button bits), as the
// number of that button (1 = OK, 6 = Yes, ...).
int DefaultAnswer(std::uint32_t flags) noexcept;

}  // namespace pv::linuxsys
