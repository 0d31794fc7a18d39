// The panel's colour scheme: the settings portal's answer in each form, its changes followed live
// (from the portal only), and GTK's settings when there is no portal.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "linux/bus_test_support.h"
#include "linux/environment_scope.h"
#include "linux/fake_portal.h"
#include "linux/temp_tree.h"
#include "platform/linux/desktop_scheme.h"
#include "platform/taskbar.h"

namespace pv::linuxsys {
namespace {

using sni::test::Connect;
using sni::test::RunUntil;
using test::TFakePortal;
using test::TReadForm;

constexpr std::uint32_t kNoPreference = 0;
constexpr std::uint32_t kPreferDark = 1;
constexpr std::uint32_t kPreferLight = 2;

// ---- the portal's values ----------------------------------------------------------------------

TEST(PortalScheme, ValuesInEveryWrapping) {
    struct Case {
        const char* Name;
        GVariant* Value;
        std::optional<bool> Light;
    };
    const Case cases[] = {
        {"light", g_variant_new_uint32(kPreferLight), true},
        {"dark", g_variant_new_uint32(kPreferDark), false},
        {"no preference is dark", g_variant_new_uint32(kNoPreference), false},
        {"an unknown number is dark", g_variant_new_uint32(7), false},
        {"wrapped once", g_variant_new_variant(g_variant_new_uint32(kPreferLight)), true},
        {"wrapped twice", g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(kPreferLight))), true},
        {"wrapped dark", g_variant_new_variant(g_variant_new_uint32(kPreferDark)), false},
        {"signed number", g_variant_new_int32(static_cast<int>(kPreferLight)), std::nullopt},
        {"text", g_variant_new_variant(g_variant_new_string("prefer-light")), std::nullopt},
        {"a tuple", g_variant_new("(u)", kPreferLight), std::nullopt},
        {"wrapped too deep",
         g_variant_new_variant(g_variant_new_variant(g_variant_new_variant(
             g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(kPreferLight)))))),
         std::nullopt},
    };
    for (const Case& c : cases) {
        glib::TVariant value(c.Value);
        EXPECT_EQ(PortalSchemeIsLight(value.Get()), c.Light) << c.Name;
    }
    EXPECT_EQ(PortalSchemeIsLight(nullptr), std::nullopt);
}

// ---- GTK's settings ---------------------------------------------------------------------------

TEST(GtkScheme, LightOnlyForANamedLightTheme) {
    struct Case {
        const char* Ini;
        const char* GtkTheme;  // nullptr: not set
        bool Light;
    };
    const Case cases[] = {
        {"", nullptr, false},
        {"[Settings]\ngtk-theme-name=Adwaita\n", nullptr, true},
        {"[Settings]\ngtk-theme-name=Adwaita-dark\n", nullptr, false},
        {"[Settings]\ngtk-theme-name=Arc-Dark\n", nullptr, false},
        {"[Settings]\ngtk-theme-name = \"Greybird\" \n", nullptr, true},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n", nullptr, false},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=true\n", nullptr, false},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=TRUE\n", nullptr, false},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=0\n", nullptr, true},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=false\n", nullptr, true},
        {"[Settings]\ngtk-application-prefer-dark-theme=0\n", nullptr, false},  // no theme named
        {"# a comment\n[Settings]\ngtk-font-name=Cantarell 11\n", nullptr, false},
        {"[Other]\ngtk-theme-name=Adwaita\n", nullptr, false},
        // Broken files say nothing.
        {"gtk-theme-name=Adwaita\n", nullptr, false},
        {"[Settings\ngtk-theme-name=Adwaita\n", nullptr, false},
        {"\x01\x02\xff\xfe[Settings]\n", nullptr, false},
        // GTK_THEME names the theme and variant over the file.
        {"[Settings]\ngtk-theme-name=Adwaita\n", "Adwaita:dark", false},
        {"[Settings]\ngtk-theme-name=Adwaita-dark\n", "Breeze", true},
        {"", "Adwaita", true},
        {"[Settings]\ngtk-theme-name=Adwaita\n", "", true},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n", "Adwaita", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GtkSettingsAreLight(c.Ini, c.GtkTheme), c.Light)
            << c.Ini << " GTK_THEME=" << (c.GtkTheme != nullptr ? c.GtkTheme : "(unset)");
    }
}

TEST(GtkScheme, ReadsTheUsersSettingsFile) {
    linuxsys::test::TTempTree tree;
    pv::test::TEnvironmentScope environment;
    environment.Set("XDG_CONFIG_HOME", tree.Root().c_str());
    environment.Set("GTK_THEME", nullptr);
    EXPECT_FALSE(GtkChoiceIsLight()) << "no file";
    tree.WriteFile("gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\n");
    EXPECT_TRUE(GtkChoiceIsLight());
    environment.Set("GTK_THEME", "Adwaita:dark");
    EXPECT_FALSE(GtkChoiceIsLight());
    environment.Set("GTK_THEME", nullptr);
    // A file far larger than GTK's is not taken for one.
    tree.WriteFile("gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\n" + std::string(1 << 20, '#'));
    EXPECT_FALSE(GtkChoiceIsLight());
    // A folder where the file should be.
    tree.WriteFile("gtk-3.0/settings.ini", "");
    std::remove(tree.Path("gtk-3.0/settings.ini").c_str());
    tree.MakeFolder("gtk-3.0/settings.ini");
    EXPECT_FALSE(GtkChoiceIsLight());
    // A relative XDG_CONFIG_HOME is not used: the home folder's .config is.
    tree.WriteFile("home/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Yaru\n");
    environment.Set("XDG_CONFIG_HOME", "relative/config");
    environment.Set("HOME", tree.Path("home").c_str());
    EXPECT_TRUE(GtkChoiceIsLight());
}

// ---- following the portal ---------------------------------------------------------------------

class DesktopSchemeTest : public testing::Test {
protected:
    // A follower on a connection of its own, with GTK's choice given; it counts its handler's calls.
    std::unique_ptr<TDesktopScheme> Follow(bool fallbackLight) {
        auto scheme = std::make_unique<TDesktopScheme>(Bus_.get(), fallbackLight);
        scheme->SetOnChanged([this] { ++Changes_; });
        return scheme;
    }
    // Waits until the follower has the answer to at least `reads` Read calls.
    static bool Answered(const TDesktopScheme& scheme, int reads = 1) {
        return RunUntil([&] { return scheme.ReadsAnswered() >= reads; });
    }
    // The unique name of the follower's connection.
    std::string FollowerName() const { return g_dbus_connection_get_unique_name(Bus_.get()); }

    glib::TConnection Bus_ = Connect();
    int Changes_ = 0;
};

TEST_F(DesktopSchemeTest, ReadAnswerInEachForm) {
    struct Case {
        TReadForm Form;
        std::uint32_t Scheme;
        bool Fallback;
        bool Light;
        bool Answered;  // the portal's word counts
    };
    const Case cases[] = {
        {TReadForm::Variant, kPreferLight, false, true, true},
        {TReadForm::Variant, kPreferDark, true, false, true},
        {TReadForm::Variant, kNoPreference, true, false, true},
        {TReadForm::DoubleVariant, kPreferLight, false, true, true},
        {TReadForm::DoubleVariant, kPreferDark, true, false, true},
        // Nothing usable from the portal: GTK's choice, whichever it is.
        {TReadForm::TextValue, kPreferLight, false, false, false},
        {TReadForm::TextValue, kPreferLight, true, true, false},
        {TReadForm::NotFound, kPreferLight, false, false, false},
        {TReadForm::NotFound, kPreferDark, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(c.Form) << " scheme " << c.Scheme
                                        << " fallback " << c.Fallback);
        TFakePortal portal(c.Form, c.Scheme);
        ASSERT_TRUE(portal.OwnsName());
        Changes_ = 0;
        auto scheme = Follow(c.Fallback);
        ASSERT_TRUE(Answered(*scheme));
        EXPECT_EQ(scheme->Light(), c.Light);
        EXPECT_EQ(scheme->PortalAnswered(), c.Answered);
        EXPECT_EQ(Changes_, c.Light != c.Fallback ? 1 : 0);
        EXPECT_GE(portal.Reads(), 1);
    }
}

TEST_F(DesktopSchemeTest, FollowsSettingChangedLive) {
    TFakePortal portal(TReadForm::Variant, kPreferDark);
    auto scheme = Follow(false);
    ASSERT_TRUE(Answered(*scheme));
    ASSERT_FALSE(scheme->Light());
    // The owner must be known before its signals count: wait for the second Read (the watch's).
    ASSERT_TRUE(Answered(*scheme, 2));

    portal.Switch(kPreferLight);
    ASSERT_TRUE(RunUntil([&] { return scheme->Light(); }));
    EXPECT_EQ(Changes_, 1);

    portal.Switch(kNoPreference);
    ASSERT_TRUE(RunUntil([&] { return !scheme->Light(); }));
    EXPECT_EQ(Changes_, 2);

    // Other keys and values of another shape change nothing; the same scheme again calls nobody.
    portal.Announce(kAppearanceNamespace, "accent-color", g_variant_new("(ddd)", 1.0, 1.0, 1.0));
    portal.Announce("org.gnome.desktop.interface", kColorSchemeKey, g_variant_new_uint32(kPreferLight));
    portal.Announce(kAppearanceNamespace, kColorSchemeKey, g_variant_new_string("prefer-light"));
    portal.Switch(kPreferDark);
    portal.Switch(kPreferLight);  // the mark that the ones before were handled
    ASSERT_TRUE(RunUntil([&] { return scheme->Light(); }));
    EXPECT_EQ(Changes_, 3);
}

// Windows take their dark look only where the desktop asks for it ("prefer dark"); "no preference"
// and "prefer light" leave the theme's own look, and before the portal answers GTK's own settings
// decide (nothing is known). Its handler hears each change of that wish, and only those.
TEST_F(DesktopSchemeTest, DarkWindowsOnlyWhereThePortalPrefersDark) {
    TFakePortal portal(TReadForm::Variant, kNoPreference);
    auto scheme = Follow(false);
    int preferenceChanges = 0;
    scheme->SetOnPreferenceChanged([&] { ++preferenceChanges; });
    EXPECT_EQ(scheme->PrefersDark(), std::nullopt) << "before the portal's answer";
    ASSERT_TRUE(Answered(*scheme, 2));
    EXPECT_EQ(scheme->PrefersDark(), std::optional<bool>(false));
    EXPECT_FALSE(scheme->Light()) << "the panel counts as dark all the same";
    EXPECT_EQ(preferenceChanges, 1);
    struct Step {
        std::uint32_t Scheme;
        bool Dark;
        int PreferenceChanges;  // in all, after the step
        int PanelChanges;
    };
    const Step steps[] = {
        {kPreferDark, true, 2, 0},      // the panel stays dark: its handler is not called
        {kNoPreference, false, 3, 0},
        {kPreferLight, false, 3, 1},    // the window's wish stays: only the panel's handler
        {kPreferDark, true, 4, 2},
    };
    for (const Step& step : steps) {
        portal.Switch(step.Scheme);
        ASSERT_TRUE(RunUntil([&] { return preferenceChanges == step.PreferenceChanges && Changes_ == step.PanelChanges; }))
            << "scheme " << step.Scheme << ": " << preferenceChanges << " " << Changes_;
        EXPECT_EQ(scheme->PrefersDark(), std::optional<bool>(step.Dark)) << "scheme " << step.Scheme;
    }
    // Without a portal nothing is known: a window keeps GTK's own settings.
    EXPECT_EQ(TDesktopScheme(nullptr, false).PrefersDark(), std::nullopt);
}

TEST_F(DesktopSchemeTest, SignalsFromOtherConnectionsAreIgnored) {
    TFakePortal portal(TReadForm::Variant, kPreferDark);
    auto scheme = Follow(false);
    ASSERT_TRUE(Answered(*scheme, 2));

    // The test sees every SettingChanged that reaches the follower's connection, from anyone.
    int seen = 0;
    const guint all = g_dbus_connection_signal_subscribe(
        Bus_.get(), nullptr, kPortalSettingsInterface, "SettingChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &seen, nullptr);
    glib::TConnection spoofer = Connect();
    ASSERT_TRUE(spoofer);
    // To everybody, and to the follower alone (which no match rule of the bus filters).
    test::EmitSettingChanged(spoofer.get(), nullptr, kAppearanceNamespace, kColorSchemeKey,
                             g_variant_new_uint32(kPreferLight));
    test::EmitSettingChanged(spoofer.get(), FollowerName().c_str(), kAppearanceNamespace, kColorSchemeKey,
                             g_variant_new_uint32(kPreferLight));
    test::EmitSettingChanged(spoofer.get(), FollowerName().c_str(), kAppearanceNamespace, kColorSchemeKey,
                             g_variant_new_variant(g_variant_new_uint32(kPreferLight)));
    // Signals are handed out in their order: once the test saw them, the follower had them too.
    ASSERT_TRUE(RunUntil([&] { return seen >= 3; }));
    EXPECT_FALSE(scheme->Light());
    EXPECT_EQ(Changes_, 0);

    // The real portal still counts.
    portal.Switch(kPreferLight);
    ASSERT_TRUE(RunUntil([&] { return scheme->Light(); }));
    EXPECT_EQ(Changes_, 1);
    g_dbus_connection_signal_unsubscribe(Bus_.get(), all);
}

TEST_F(DesktopSchemeTest, WithoutPortalGtkDecidesUntilOneAppears) {
    for (const bool fallback : {false, true}) {
        auto scheme = Follow(fallback);
        ASSERT_TRUE(Answered(*scheme)) << "the failed call is answered too";
        EXPECT_EQ(scheme->Light(), fallback);
        EXPECT_FALSE(scheme->PortalAnswered());
    }
    Changes_ = 0;
    auto scheme = Follow(false);
    ASSERT_TRUE(Answered(*scheme));
    // A portal that starts later is asked when its name appears.
    TFakePortal portal(TReadForm::DoubleVariant, kPreferLight);
    ASSERT_TRUE(RunUntil([&] { return scheme->Light(); }));
    EXPECT_EQ(Changes_, 1);
}

TEST_F(DesktopSchemeTest, APortalThatRestartsIsAskedAgain) {
    auto portal = std::make_unique<TFakePortal>(TReadForm::Variant, kPreferLight);
    auto scheme = Follow(false);
    ASSERT_TRUE(RunUntil([&] { return scheme->Light(); }));
    const int readsBefore = scheme->ReadsAnswered();
    portal.reset();
    // While it is away, its last word holds.
    ASSERT_TRUE(RunUntil([&] { return !sni::test::NameHasOwner(Bus_.get(), kPortalName); }));
    EXPECT_TRUE(scheme->Light());
    portal = std::make_unique<TFakePortal>(TReadForm::Variant, kPreferDark);
    ASSERT_TRUE(RunUntil([&] { return !scheme->Light(); }));
    EXPECT_GT(scheme->ReadsAnswered(), readsBefore);
    EXPECT_EQ(Changes_, 2);
}

TEST(DesktopSchemeWithoutBus, GtkDecidesForGood) {
    TDesktopScheme light(nullptr, true);
    TDesktopScheme dark(nullptr, false);
    EXPECT_TRUE(light.Light());
    EXPECT_FALSE(dark.Light());
    EXPECT_EQ(light.ReadsAnswered(), 0);
}

// A follower that goes while its Read is on the way is not called back.
TEST_F(DesktopSchemeTest, EndsWhileAsking) {
    TFakePortal portal(TReadForm::Variant, kPreferLight);
    for (int i = 0; i < 20; ++i) Follow(false).reset();
    // Let the answers (or their cancellations) come back; then a follower still works.
    auto scheme = Follow(false);
    ASSERT_TRUE(RunUntil([&] { return scheme->Light(); }));
}

// The taskbar service asks the process's follower, and the composition's handler hears changes.
TEST(PanelScheme, TaskbarFollowsThePortal) {
    linuxsys::test::TTempTree tree;
    pv::test::TEnvironmentScope environment;
    environment.Set("XDG_CONFIG_HOME", tree.Root().c_str());
    environment.Set("GTK_THEME", nullptr);
    TFakePortal portal(TReadForm::Variant, kPreferDark);
    int changes = 0;
    SetOnPanelSchemeChanged([&changes] { ++changes; });
    EXPECT_FALSE(Taskbar().LightTheme());
    // The portal's signals count once the follower knows the portal's owner: switch until it shows.
    ASSERT_TRUE(RunUntil([&portal] {
        portal.Switch(kPreferLight);
        sni::test::RunFor(20);
        return Taskbar().LightTheme();
    }));
    EXPECT_EQ(changes, 1);
    StopFollowingPanelScheme();
    // Following again starts from GTK's choice and asks the portal again.
    EXPECT_TRUE(RunUntil([] { return PanelSchemeIsLight(); }));
    StopFollowingPanelScheme();
}

}  // namespace
}  // namespace pv::linuxsys
