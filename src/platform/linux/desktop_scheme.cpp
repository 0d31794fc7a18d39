#include "platform/linux/desktop_scheme.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/errors.h"
#include "platform/linux/xdg_folders.h"

namespace pv::linuxsys {
namespace {

// Older portals wrap Read's answer in one more variant; a few levels are accepted, no more.
constexpr int kMaxVariantDepth = 4;
// The portal may be started on the first call (bus activation): its answer may take a while, and
// nobody waits for it.
constexpr int kReadTimeoutMs = 10000;
// A settings.ini larger than this is not GTK's: it is not read (GTK's holds a few short lines).
constexpr std::streamsize kMaxSettingsSize = 256 * 1024;

constexpr char kGtkSettingsFile[] = "/gtk-3.0/settings.ini";
constexpr char kGtkSettingsGroup[] = "Settings";
constexpr char kGtkThemeKey[] = "gtk-theme-name";
constexpr char kGtkPreferDarkKey[] = "gtk-application-prefer-dark-theme";
constexpr char kGtkThemeVariable[] = "GTK_THEME";

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return g_ascii_strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

// GTK's spelling of a true boolean setting.
bool IsTrue(std::string_view value) {
    return value == "1" || (value.size() == 4 && g_ascii_strncasecmp(value.data(), "true", 4) == 0);
}

std::string Trimmed(const char* text) {
    std::string_view v(text);
    while (!v.empty() && g_ascii_isspace(v.front())) v.remove_prefix(1);
    while (!v.empty() && g_ascii_isspace(v.back())) v.remove_suffix(1);
    // GKeyFile keeps the quotes some writers put around a value.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A key's value of the [Settings] group, trimmed; empty text when absent.
std::string SettingValue(GKeyFile* file, const char* key) {
    glib::TString value(g_key_file_get_value(file, kGtkSettingsGroup, key, nullptr));
    return value ? Trimmed(value.get()) : std::string();
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<std::size_t>(kMaxSettingsSize) + 1, '\0');
    in.read(text.data(), kMaxSettingsSize + 1);
    const std::streamsize got = in.gcount();
    if (got > kMaxSettingsSize) return {};
    text.resize(static_cast<std::size_t>(got));
    return text;
}

}  // namespace

std::optional<std::uint32_t> PortalSchemeValue(GVariant* value) {
    glib::TVariant held(value != nullptr ? g_variant_ref(value) : nullptr);
    for (int depth = 0; !held.Empty() && g_variant_is_of_type(held.Get(), G_VARIANT_TYPE_VARIANT); ++depth) {
        if (depth == kMaxVariantDepth) return std::nullopt;
        held = glib::TVariant(g_variant_get_variant(held.Get()));
    }
    if (held.Empty() || !g_variant_is_of_type(held.Get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(held.Get());
}

std::optional<bool> PortalSchemeIsLight(GVariant* value) {
    const std::optional<std::uint32_t> scheme = PortalSchemeValue(value);
    if (!scheme) return std::nullopt;
    return *scheme == kColorSchemePreferLight;
}

bool GtkSettingsAreLight(std::string_view settingsIni, const char* gtkThemeVariable) {
    std::string theme;
    bool preferDark = false;
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
    if (g_key_file_load_from_data(file.get(), settingsIni.data(), settingsIni.size(), G_KEY_FILE_NONE, nullptr)) {
        theme = SettingValue(file.get(), kGtkThemeKey);
        preferDark = IsTrue(SettingValue(file.get(), kGtkPreferDarkKey));
    }
    // GTK_THEME names the theme and its variant ("Adwaita:dark") over the file's choice.
    if (gtkThemeVariable != nullptr && *gtkThemeVariable != '\0') theme = Trimmed(gtkThemeVariable);
    if (theme.empty() || preferDark) return false;
    return !EndsWithNoCase(theme, "-dark") && !EndsWithNoCase(theme, ":dark");
}

bool GtkChoiceIsLight() {
    const std::string configHome = ConfigHome(RealSystem());
    const std::string settings = configHome.empty() ? std::string() : ReadSmallFile(configHome + kGtkSettingsFile);
    return GtkSettingsAreLight(settings, std::getenv(kGtkThemeVariable));
}

// ---- following the portal ---------------------------------------------------------------------

TDesktopScheme::TDesktopScheme(GDBusConnection* bus, bool fallbackLight)
    : Bus_(bus != nullptr ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr),
      Cancellable_(g_cancellable_new()),
      FallbackLight_(fallbackLight) {
    if (!Bus_) return;
    // The daemon passes on only the name owner's broadcasts; the handler checks the sender again,
    // because a signal sent to this connection alone passes no match rule.
    Subscription_ = g_dbus_connection_signal_subscribe(
        Bus_.get(), kPortalName, kPortalSettingsInterface, "SettingChanged", kPortalPath, kAppearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &TDesktopScheme::OnSettingChanged, this, nullptr);
    Watch_ = g_bus_watch_name_on_connection(Bus_.get(), kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            &TDesktopScheme::OnPortalAppeared, &TDesktopScheme::OnPortalVanished,
                                            this, nullptr);
    // Also starts a portal that is started on demand.
    Read();
}

TDesktopScheme::~TDesktopScheme() noexcept {
    g_cancellable_cancel(Cancellable_.get());
    if (Subscription_ != 0) g_dbus_connection_signal_unsubscribe(Bus_.get(), Subscription_);
    if (Watch_ != 0) g_bus_unwatch_name(Watch_);
}

void TDesktopScheme::Read() {
    g_dbus_connection_call(Bus_.get(), kPortalName, kPortalPath, kPortalSettingsInterface, "Read",
                           g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, Cancellable_.get(),
                           &TDesktopScheme::OnReadAnswered, this);
}

void TDesktopScheme::OnReadAnswered(GObject* source, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    glib::TVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    glib::TError error(raw);
    // Cancelled: the follower is gone, `self` with it.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* scheme = static_cast<TDesktopScheme*>(self);
    ++scheme->ReadsAnswered_;
    // No portal, or one without the setting: GTK's choice (or the portal's last word) holds.
    if (reply.Empty()) return;
    glib::TVariant value(g_variant_get_child_value(reply.Get(), 0));
    scheme->Take(PortalSchemeValue(value.Get()));
}

void TDesktopScheme::OnPortalAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
    auto* scheme = static_cast<TDesktopScheme*>(self);
    if (scheme->PortalOwner_ == owner) return;
    scheme->PortalOwner_ = owner;
    scheme->Read();  // a portal that (re)started may have another scheme than the last one said
}

void TDesktopScheme::OnPortalVanished(GDBusConnection*, const gchar*, gpointer self) {
    // The portal's last answer holds until a new one answers.
    static_cast<TDesktopScheme*>(self)->PortalOwner_.clear();
}

void TDesktopScheme::OnSettingChanged(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                      const gchar*, GVariant* parameters, gpointer self) {
    auto* scheme = static_cast<TDesktopScheme*>(self);
    if (sender == nullptr || scheme->PortalOwner_.empty() || scheme->PortalOwner_ != sender) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* nameSpace = nullptr;
    const gchar* key = nullptr;
    GVariant* raw = nullptr;
    g_variant_get(parameters, "(&s&sv)", &nameSpace, &key, &raw);
    glib::TVariant value(raw);
    if (g_strcmp0(nameSpace, kAppearanceNamespace) != 0 || g_strcmp0(key, kColorSchemeKey) != 0) return;
    scheme->Take(PortalSchemeValue(value.Get()));
}

std::optional<bool> TDesktopScheme::PrefersDark() const {
    if (!PortalScheme_) return std::nullopt;
    return *PortalScheme_ == kColorSchemePreferDark;
}

void TDesktopScheme::Take(std::optional<std::uint32_t> scheme) {
    if (!scheme) return;  // a value of another shape says nothing about the scheme
    const bool lightBefore = Light();
    const std::optional<bool> darkBefore = PrefersDark();
    PortalScheme_ = scheme;
    const auto call = [](const std::function<void()>& handler) {
        if (!handler) return;
        try {
            handler();
        } catch (...) {
            ReportException();  // nothing crosses GLib's frames
        }
    };
    if (Light() != lightBefore) call(OnChanged_);
    if (PrefersDark() != darkBefore) call(OnPreferenceChanged_);
}

// ---- the process's panel ----------------------------------------------------------------------

namespace {

struct TFollowedScheme {
    std::unique_ptr<TDesktopScheme> Scheme;
    std::function<void()> OnChanged;
    std::function<void()> OnPreferenceChanged;
};

TFollowedScheme& Followed() {
    static TFollowedScheme followed;
    return followed;
}

TDesktopScheme& FollowedScheme() {
    TFollowedScheme& f = Followed();
    if (!f.Scheme) {
        glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        f.Scheme = std::make_unique<TDesktopScheme>(bus.get(), GtkChoiceIsLight());
        f.Scheme->SetOnChanged([] {
            if (Followed().OnChanged) Followed().OnChanged();
        });
        f.Scheme->SetOnPreferenceChanged([] {
            if (Followed().OnPreferenceChanged) Followed().OnPreferenceChanged();
        });
    }
    return *f.Scheme;
}

}  // namespace

bool PanelSchemeIsLight() { return FollowedScheme().Light(); }

void SetOnPanelSchemeChanged(std::function<void()> handler) {
    Followed().OnChanged = std::move(handler);
    FollowedScheme();  // the portal's answer is on its way before the first picture is made
}

std::optional<bool> DesktopPrefersDark() { return FollowedScheme().PrefersDark(); }

void SetOnDesktopPreferenceChanged(std::function<void()> handler) {
    Followed().OnPreferenceChanged = std::move(handler);
    FollowedScheme();
}

void StopFollowingPanelScheme() noexcept {
    Followed().Scheme.reset();
    Followed().OnChanged = nullptr;
    Followed().OnPreferenceChanged = nullptr;
}

}  // namespace pv::linuxsys
