/*
 * Shows message boxes on Linux. When a dialog callback has been installed with SetMessageDialog
 * and the call is on the default main context's owner thread, that dialog is used. Otherwise the
 * message goes out as a desktop notification over the session bus, falling back to a line on
 * standard error. Show always returns the default button's answer computed from the flags, not a
 * choice the user made.
 */
#include "platform/linux/message_box.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/linux/glib_handles.h"
#include "platform/linux/notifications.h"
#include "platform/message_box.h"
#include "platform/utf.h"

namespace pv {
namespace linuxsys {
namespace {

// Starts each line written to standard error, so the program's messages can be told apart.
constexpr char kProgramPrefix[] = "pulsivo: ";

// The answers a box can give, and the buttons of each box type (MB_OK ... MB_CANCELTRYCONTINUE).
enum TAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerAbort = 3, kAnswerRetry = 4, kAnswerIgnore = 5,
                     kAnswerYes = 6, kAnswerNo = 7, kAnswerTryAgain = 10, kAnswerContinue = 11 };
// The flags pack the box type in bits 0–3, the icon in bits 4–7 and the default button index in
// bits 8–11.
constexpr std::uint32_t kTypeMask = 0x0000000F;
constexpr std::uint32_t kIconMask = 0x000000F0;
constexpr std::uint32_t kDefaultButtonMask = 0x00000F00;
constexpr std::uint32_t kDefaultButtonShift = 8;
constexpr std::size_t kMaxButtons = 3;
using TButtons = std::array<int, kMaxButtons>;  // 0 ends a shorter row
// Indexed by the type bits; for example, type 3 offers Yes, No and Cancel.
constexpr std::array<TButtons, 7> kButtonsOfType{{
    {kAnswerOk, 0, 0},
    {kAnswerOk, kAnswerCancel, 0},
    {kAnswerAbort, kAnswerRetry, kAnswerIgnore},
    {kAnswerYes, kAnswerNo, kAnswerCancel},
    {kAnswerYes, kAnswerNo, 0},
    {kAnswerRetry, kAnswerCancel, 0},
    {kAnswerCancel, kAnswerTryAgain, kAnswerContinue},
}};

// Loops because write may take only part of the bytes, and retries calls cut short by a signal.
void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed or full standard error loses the line, nothing else
        done += static_cast<std::size_t>(n);
    }
}

// A function-local static, so the dialog outlives every call and can be replaced at any time
// through SetMessageDialog.
TMessageDialog& Dialog() {
    static TMessageDialog dialog;
    return dialog;
}

class LinuxMessageBox : public IMessageBox {
public:
    // The session bus is opened only when the dialog is not used, and it is released when this
    // scope ends.
    int Show(WindowHandle, const std::u16string& text, const std::u16string& caption, std::uint32_t flags) override {
        if (!ShowInMessageDialog(text, caption, flags)) {
            glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
            ShowMessage(bus.get(), text, caption, flags);
        }
        return DefaultAnswer(flags);
    }
};

}  // namespace

// With caption "Error" and text "Disk full", this gives the prefix, then "Error: Disk full", then
// a newline.
std::string MessageLine(std::u16string_view caption, std::u16string_view text) {
    std::u16string line;
    AppendOneLine(line, caption);
    line += u": ";
    AppendOneLine(line, text);
    return kProgramPrefix + Utf16ToUtf8(line) + '\n';
}

// Only the icon bits decide the kind; any other icon value maps to Plain.
TNotificationKind MessageKind(std::uint32_t flags) noexcept {
    switch (flags & kIconMask) {
    case mb::kIconError: return TNotificationKind::Error;
    case mb::kIconWarning: return TNotificationKind::Warning;
    case mb::kIconInformation: return TNotificationKind::Information;
    default: return TNotificationKind::Plain;
    }
}

// Returns true when the notification service gave a nonzero result. Otherwise the message is
// written to standard error and false is returned.
bool ShowMessage(GDBusConnection* bus, std::u16string_view text, std::u16string_view caption, std::uint32_t flags) {
    if (ShowNotification(bus, caption, text, MessageKind(flags), 0) != 0) return true;
    WriteAll(STDERR_FILENO, MessageLine(caption, text));
    return false;
}

void SetMessageDialog(TMessageDialog dialog) { Dialog() = std::move(dialog); }

bool ShowInMessageDialog(std::u16string_view text, std::u16string_view caption, std::uint32_t flags) {
    // Windows are the main thread's: a box asked for on another thread goes as a notification.
    if (!g_main_context_is_owner(g_main_context_default()) || !Dialog()) return false;
    return Dialog()(text, caption, flags);
}

// Worked examples: type 4 (Yes/No) with default index 2 finds 0 in the table, so it answers Yes. A
// type of 7 or more answers Ok.
int DefaultAnswer(std::uint32_t flags) noexcept {
    const std::uint32_t type = flags & kTypeMask;
    if (type >= kButtonsOfType.size()) return kAnswerOk;
    const TButtons& buttons = kButtonsOfType[type];
    const std::uint32_t index = (flags & kDefaultButtonMask) >> kDefaultButtonShift;
    // A default button the box does not have falls back to its first, as on Windows.
    if (index >= kMaxButtons || buttons[index] == 0) return buttons[0];
    return buttons[index];
}

}  // namespace linuxsys

template <> IMessageBox& DefaultService<IMessageBox>() {
    static linuxsys::LinuxMessageBox s;
    return s;
}

}  // namespace pv
