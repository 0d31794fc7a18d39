#pragma once
// Whether the desktop's panel is light or dark, as the icons' pictures follow it. The desktop says
// it through the settings portal (org.freedesktop.portal.Settings, "org.freedesktop.appearance"
// "color-scheme": 0 no preference, 1 prefer dark, 2 prefer light), and says when it changes. Only
// "prefer light" makes the panel light: panels are dark by default on most desktops.
//
// Without an answer from the portal, GTK's own settings decide: the panel counts as light only
// when the user chose a light theme there, that is when a theme is named (GTK_THEME, else
// gtk-theme-name in $XDG_CONFIG_HOME/gtk-3.0/settings.ini), its name does not say dark ("-dark"
// or ":dark" at its end) and gtk-application-prefer-dark-theme is not set. No file, no theme name
// or a broken file: dark, the default of most panels.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/glib_handles.h"

namespace pv::linuxsys {

inline constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kPortalSettingsInterface[] = "org.freedesktop.portal.Settings";
inline constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
inline constexpr char kColorSchemeKey[] = "color-scheme";
inline constexpr std::uint32_t kColorSchemePreferDark = 1;
inline constexpr std::uint32_t kColorSchemePreferLight = 2;

// The colour scheme's number as the portal gives it (a variant, wrapped once more by older
// portals' Read); nothing when it holds no number.
std::optional<std::uint32_t> PortalSchemeValue(GVariant* value);

// The colour scheme's value as the portal gives it (a variant, wrapped once more by older
// portals' Read): light (true), dark (false), or nothing when it holds no scheme number.
std::optional<bool> PortalSchemeIsLight(GVariant* value);

// GTK's choice, from the text of its settings.ini and the GTK_THEME variable (nullptr: not set).
bool GtkSettingsAreLight(std::string_view settingsIni, const char* gtkThemeVariable);

// GTK's choice read from the user's files and environment.
bool GtkChoiceIsLight();

// Follows the colour scheme on one bus connection: asks the portal at once (without waiting for
// the answer), asks again whenever the portal's name gets a new owner, and takes its
// SettingChanged signals (only from the name's owner). Until the portal answered, GTK's choice
// holds. The handler is called on the main context after the scheme changed.
class TDesktopScheme {
public:
    // `bus` may be nullptr: then GTK's choice holds for good.
    TDesktopScheme(GDBusConnection* bus, bool fallbackLight);
    ~TDesktopScheme() noexcept;
    TDesktopScheme(const TDesktopScheme&) = delete;
    TDesktopScheme& operator=(const TDesktopScheme&) = delete;

    bool Light() const { return PortalScheme_ ? *PortalScheme_ == kColorSchemePreferLight : FallbackLight_; }
    // True once the portal answered with a scheme.
    bool PortalAnswered() const { return PortalScheme_.has_value(); }
    // The answers to Read that came back so far, errors included.
    int ReadsAnswered() const { return ReadsAnswered_; }
    void SetOnChanged(std::function<void()> handler) { OnChanged_ = std::move(handler); }
    // Whether the desktop asks applications for their dark look (the portal's "prefer dark"; "no
    // preference" and "prefer light" do not): nothing until the portal answered, and then a
    // window keeps what GTK's own settings give it.
    std::optional<bool> PrefersDark() const;
    // Called on the main context after PrefersDark changed.
    void SetOnPreferenceChanged(std::function<void()> handler) { OnPreferenceChanged_ = std::move(handler); }

private:
    static void OnPortalAppeared(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
    static void OnPortalVanished(GDBusConnection*, const gchar* name, gpointer self);
    static void OnSettingChanged(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interfaceName,
                                 const gchar* member, GVariant* parameters, gpointer self);
    static void OnReadAnswered(GObject* source, GAsyncResult* result, gpointer self);
    void Read();
    void Take(std::optional<std::uint32_t> scheme);

    glib::TConnection Bus_;
    glib::TCancellable Cancellable_;
    bool FallbackLight_ = false;
    std::optional<std::uint32_t> PortalScheme_;
    std::string PortalOwner_;
    int ReadsAnswered_ = 0;
    guint Watch_ = 0;
    guint Subscription_ = 0;
    std::function<void()> OnChanged_;
    std::function<void()> OnPreferenceChanged_;
};

// The process's panel scheme, followed on the session bus from the first use of either function.
bool PanelSchemeIsLight();
// The composition's handler for a change of the panel's scheme (it makes the icons follow).
void SetOnPanelSchemeChanged(std::function<void()> handler);
// Whether the desktop asks applications for their dark look (see TDesktopScheme::PrefersDark), and
// the composition's handler for a change of it (the settings window follows).
std::optional<bool> DesktopPrefersDark();
void SetOnDesktopPreferenceChanged(std::function<void()> handler);
// Stops following (at the end of the program); a later use starts again.
void StopFollowingPanelScheme() noexcept;

}  // namespace pv::linuxsys
