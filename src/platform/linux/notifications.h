#pragma once
// Desktop notifications (org.freedesktop.Notifications on the session bus): where the program's
// messages and its tray icons' balloons appear on Linux.
#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell_notify.h"

namespace pv::linuxsys {

inline constexpr char kNotificationsName[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
inline constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationAppName[] = "Pulsivo";
// How long a notification server may take to answer: the caller waits no longer (then the
// message is taken as not shown).
inline constexpr int kNotifyAnswerTimeoutMs = 1000;

// The look of a notification: its picture and how urgent it is.
enum class TNotificationKind { Plain, Information, Warning, Error };

// The "urgency" hint's values.
inline constexpr std::uint8_t kUrgencyNormal = 1;
inline constexpr std::uint8_t kUrgencyCritical = 2;

// The text on one line: each run of line breaks one space, the other control characters gone.
void AppendOneLine(std::u16string& out, std::u16string_view text);

// The text as a notification's body in UTF-8: servers may render a small markup (<b>, <a>, ...),
// so '&', '<' and '>' become entities, and only those (quotes stay: some servers take no numeric
// entity and would show "&#39;" as written); line breaks become "\n", other control characters go.
std::string NotificationBody(std::u16string_view text);

// Sends a notification: the summary is the title (on one line), the body the text. `timeoutMs`
// is how long it stays (0 or less: as long as the server's default); `replacesId` an earlier
// notification of ours that it takes the place of (0: none). Waits for the server's answer at most
// kNotifyAnswerTimeoutMs. Returns the server's number for it, or 0 when no server answered.
std::uint32_t ShowNotification(GDBusConnection* bus, std::u16string_view title, std::u16string_view body,
                               TNotificationKind kind, int timeoutMs, std::uint32_t replacesId = 0);
// The same on the session bus.
std::uint32_t ShowNotification(std::u16string_view title, std::u16string_view body, TNotificationKind kind,
                               int timeoutMs, std::uint32_t replacesId = 0);

// The kind of a balloon by the icon bits of its flags (NIIF_INFO, NIIF_WARNING, NIIF_ERROR).
TNotificationKind BalloonKind(std::uint32_t infoFlags) noexcept;

// A tray icon's balloon, as last shown.
struct TBalloon {
    std::u16string Title;
    std::u16string Text;
    std::uint32_t InfoFlags = 0;
    std::uint32_t NotificationId = 0;  // 0: no server took it
};

// Shows the balloon a shell request carries (kNifInfo with a text). Every request repeats the
// balloon while the icon wants it shown, so the balloon last tried (`shown`, the icon's own record)
// is not sent again, answered or not. A request with kNifInfo and no text takes the balloon away,
// as on Windows. Returns true when a server took a new notification.
bool ShowBalloon(GDBusConnection* bus, const TNotifyIconData& data, TBalloon& shown);
bool ShowBalloon(const TNotifyIconData& data, TBalloon& shown);

// Takes the icon's balloon away (when its icon leaves the panel) without waiting; `shown` is reset.
void CloseBalloon(GDBusConnection* bus, TBalloon& shown);
void CloseBalloon(TBalloon& shown);

}  // namespace pv::linuxsys
