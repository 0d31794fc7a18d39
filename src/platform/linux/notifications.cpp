#include "platform/linux/notifications.h"

#include "platform/linux/glib_handles.h"
#include "platform/utf.h"

namespace pv::linuxsys {
namespace {

// The server's default display time.
constexpr std::int32_t kServerDefaultTimeout = -1;

// The icon bits of a balloon's flags, and their values.
constexpr std::uint32_t kBalloonIconMask = 0x0F;
constexpr std::uint32_t kBalloonInfo = 1;
constexpr std::uint32_t kBalloonWarning = 2;
constexpr std::uint32_t kBalloonError = 3;

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029'; }
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The theme's standard picture of each kind ("" for none).
const char* IconName(TNotificationKind kind) {
    switch (kind) {
    case TNotificationKind::Information: return "dialog-information";
    case TNotificationKind::Warning: return "dialog-warning";
    case TNotificationKind::Error: return "dialog-error";
    case TNotificationKind::Plain: break;
    }
    return "";
}

GVariant* Hints(TNotificationKind kind) {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const std::uint8_t urgency = kind == TNotificationKind::Error ? kUrgencyCritical : kUrgencyNormal;
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(urgency));
    const char* icon = IconName(kind);
    if (*icon != '\0') g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(icon));
    return g_variant_builder_end(&hints);
}

// True when a shell request leaves the icon's balloon as it is: it carries none, the balloon last
// tried again (tried once: a server that does not answer does not hold every later request), or
// takes away a balloon that is not there.
bool ChangesNothing(const TNotifyIconData& data, const TBalloon& shown) {
    if ((data.Flags & shell::kNifInfo) == 0) return true;
    if (data.Info[0] == 0) return shown.NotificationId == 0 && shown.Text.empty();
    return FieldText(data.Info) == shown.Text && FieldText(data.InfoTitle) == shown.Title &&
           data.InfoFlags == shown.InfoFlags;
}

}  // namespace

void AppendOneLine(std::u16string& out, std::u16string_view text) {
    bool inBreak = false;
    for (const char16_t c : text) {
        if (IsLineBreak(c)) {
            if (!inBreak) out += u' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        if (!IsControl(c)) out += c;
    }
}

std::string NotificationBody(std::u16string_view text) {
    std::u16string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF: one break
        if (IsLineBreak(c)) {
            body += u'\n';
        } else if (c == u'&') {
            body += u"&amp;";
        } else if (c == u'<') {
            body += u"&lt;";
        } else if (c == u'>') {
            body += u"&gt;";
        } else if (!IsControl(c)) {
            body += c;
        }
    }
    return Utf16ToUtf8(body);
}

std::uint32_t ShowNotification(GDBusConnection* bus, std::u16string_view title, std::u16string_view body,
                               TNotificationKind kind, int timeoutMs, std::uint32_t replacesId) {
    if (bus == nullptr) return 0;
    std::u16string summary;
    AppendOneLine(summary, title);
    const std::int32_t expire = timeoutMs > 0 ? timeoutMs : kServerDefaultTimeout;
    GVariant* parameters =
        g_variant_new("(susss@as@a{sv}i)", kNotificationAppName, replacesId, IconName(kind),
                      Utf16ToUtf8(summary).c_str(), NotificationBody(body).c_str(),
                      g_variant_new_strv(nullptr, 0), Hints(kind), expire);
    // Waiting here (briefly) keeps the message when the program is about to end; a server that is
    // started on demand and answers late still shows it.
    glib::TVariant reply(g_dbus_connection_call_sync(bus, kNotificationsName, kNotificationsPath,
                                                     kNotificationsInterface, "Notify", parameters,
                                                     G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                                     kNotifyAnswerTimeoutMs, nullptr, nullptr));
    if (reply.Empty()) return 0;
    std::uint32_t id = 0;
    g_variant_get(reply.Get(), "(u)", &id);
    return id;
}

std::uint32_t ShowNotification(std::u16string_view title, std::u16string_view body, TNotificationKind kind,
                               int timeoutMs, std::uint32_t replacesId) {
    glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return ShowNotification(bus.get(), title, body, kind, timeoutMs, replacesId);
}

TNotificationKind BalloonKind(std::uint32_t infoFlags) noexcept {
    switch (infoFlags & kBalloonIconMask) {
    case kBalloonInfo: return TNotificationKind::Information;
    case kBalloonWarning: return TNotificationKind::Warning;
    case kBalloonError: return TNotificationKind::Error;
    default: return TNotificationKind::Plain;
    }
}

void CloseBalloon(GDBusConnection* bus, TBalloon& shown) {
    if (shown.NotificationId != 0 && bus != nullptr) {
        // Nobody waits for the answer; the call holds the connection until it came.
        g_dbus_connection_call(
            bus, kNotificationsName, kNotificationsPath, kNotificationsInterface, "CloseNotification",
            g_variant_new("(u)", shown.NotificationId), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
            kNotifyAnswerTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer connection) {
                glib::TConnection held(static_cast<GDBusConnection*>(connection));
                glib::TVariant answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            },
            g_object_ref(bus));
    }
    shown = TBalloon{};
}

bool ShowBalloon(GDBusConnection* bus, const TNotifyIconData& data, TBalloon& shown) {
    if (ChangesNothing(data, shown)) return false;
    std::u16string text = FieldText(data.Info);
    std::u16string title = FieldText(data.InfoTitle);
    if (text.empty()) {
        CloseBalloon(bus, shown);
        return false;
    }
    const std::uint32_t id = ShowNotification(bus, title, text, BalloonKind(data.InfoFlags),
                                              static_cast<int>(data.Timeout), shown.NotificationId);
    shown = TBalloon{std::move(title), std::move(text), data.InfoFlags, id};
    return id != 0;
}

bool ShowBalloon(const TNotifyIconData& data, TBalloon& shown) {
    // Most requests repeat the balloon or carry none: they cost no look-up of the bus.
    if (ChangesNothing(data, shown)) return false;
    glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return ShowBalloon(bus.get(), data, shown);
}

void CloseBalloon(TBalloon& shown) {
    if (shown.NotificationId == 0) {
        shown = TBalloon{};
        return;
    }
    glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    CloseBalloon(bus.get(), shown);
}

}  // namespace pv::linuxsys
