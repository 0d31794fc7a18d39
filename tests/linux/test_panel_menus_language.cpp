// The program composed as pulsivo composes it (the panel view, the panel menus, the panel's items)
// on a private session bus with a watcher of the test's own, in a network namespace of its own: the
// settings window's language item relabels the panel menu at once; the hosts are told the new
// labels, the ids and the layout's revision stay.
#include <gtest/gtest.h>

#include <glib.h>
#include <sched.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/process_setup.h"
#include "app/program.h"
#include "environment_scope.h"
#include "linux/bus_test_support.h"
#include "linux/expected_menus.h"
#include "linux/fake_watcher.h"
#include "linux/menu_layout_reader.h"
#include "linux/pulsivo_process.h"
#include "linux/veth_pair.h"
#include "linuxapp/panel_menus.h"
#include "linuxapp/panel_view.h"
#include "platform/linux/application.h"
#include "platform/linux/desktop_scheme.h"
#include "platform/linux/panel_items.h"

namespace pv::linuxapp::test {
namespace {

using sni::test::NameHasOwner;
using sni::test::RunFor;
using sni::test::RunUntil;

constexpr char kMenuPath[] = "/MenuBar";

// The ids of the menu's items, depth first.
void CollectIds(const TMenuNode& node, std::vector<std::int32_t>& ids) {
    for (const TMenuNode& child : node.Children) {
        ids.push_back(child.Id);
        CollectIds(child, ids);
    }
}

// The language item of the settings window's menu for a language (its key is the language's
// section name); null when there is none.
TMenuItem* LanguageItem(TProgram& program, const std::u16string& language) {
    TSettingsForm* settings = program.Settings();
    if (settings == nullptr) return nullptr;
    for (const auto& item : settings->MenuItemLang().Items)
        if (item->Key == language) return item.get();
    return nullptr;
}

// A click on a menu item as a window's menu gives it.
void Click(TMenuItem& item) {
    const TMenuItem::TClick click = item.OnClick;  // the click may rebuild the menu
    ASSERT_TRUE(click) << "the item does nothing";
    click(item);
}

class PanelMenusLanguage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Bus_) << "no session bus (run under dbus-run-session)";
        Environment_.Set("XDG_CONFIG_HOME", (Home_.Path() / "config").c_str());
        std::filesystem::create_directories(Home_.Path() / "config");
        ASSERT_TRUE(RunUntil([&] { return Watcher_.OwnsName(); }));
    }

    // The panel's item of the program's only icon (all interfaces); "" when none is registered.
    std::string Item() {
        for (const std::string& name : Watcher_.Services())
            if (NameHasOwner(Bus_.get(), name)) return name;
        return {};
    }

    glib::TConnection Bus_ = sni::test::Connect();
    TScratchFolder Home_;
    pv::test::TEnvironmentScope Environment_;
    sni::test::TFakeWatcher Watcher_;
};

TEST_F(PanelMenusLanguage, TheSettingsWindowsLanguageItemRelabelsThePanelMenuInPlace) {
    // A network of its own (made before the program's threads, which inherit it): interfaces that
    // come and go on the machine meanwhile would change the menu's layout. A veth pair in it.
    if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace of its own: " << std::strerror(errno);
    ASSERT_TRUE(linuxnet::test::RunProgram({"ip", "link", "add", "pvm0", "type", "veth", "peer", "name", "pvm1"}));
    for (const char* end : {"pvm0", "pvm1"}) ASSERT_TRUE(linuxnet::test::RunProgram({"ip", "link", "set", end, "up"}));
    linuxsys::SetProgramArguments({u"/tray"});
    SetUpProcessWide();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        TPanelView view(loop);
        TProgram program(view);
        view.Attach(&program);
        TPanelMenus menus(program);
        linuxsys::SetUpPanel({.KeyOf = [](std::uint32_t) { return std::u16string(u"{PULSIVO-ALL}"); },
                              .Report = {},
                              .MenuOf = [&menus](std::uint32_t id) { return menus.MenuOf(id); },
                              .MenuChosen = [&menus](std::uint32_t id, const linuxsys::TMenuChoice& choice) {
                                  menus.Chosen(id, choice);
                              }});
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(RunUntil([&] { return !Item().empty(); }, kStartTimeoutMs));
        const std::string item = Item();
        
        // What the hosts are told: layout changes, and the labels of items whose properties changed.
        struct TTold {
            int LayoutUpdates = 0;
            std::vector<std::string> Labels;
        } told;
        const guint layoutSubscription = g_dbus_connection_signal_subscribe(
            Bus_.get(), item.c_str(), "com.canonical.dbusmenu", "LayoutUpdated", kMenuPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
                ++static_cast<TTold*>(data)->LayoutUpdates;
            },
            &told, nullptr);
        const guint propertiesSubscription = g_dbus_connection_signal_subscribe(
            Bus_.get(), item.c_str(), "com.canonical.dbusmenu", "ItemsPropertiesUpdated", kMenuPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer data) {
                GVariant* updated = g_variant_get_child_value(parameters, 0);
                for (gsize i = 0; i < g_variant_n_children(updated); ++i) {
                    GVariant* properties = nullptr;
                    g_variant_get_child(updated, i, "(i@a{sv})", nullptr, &properties);
                    const gchar* label = nullptr;
                    if (g_variant_lookup(properties, "label", "&s", &label))
                        static_cast<TTold*>(data)->Labels.emplace_back(label);
                    g_variant_unref(properties);
                }
                g_variant_unref(updated);
            },
            &told, nullptr);
        RunFor(1500);  // whatever comes with the first periods has come
        const TMenuLayout english = ReadMenuLayout(Bus_.get(), item);
        ASSERT_TRUE(english.Read) << english.Error;
        EXPECT_EQ(RenderMenuLayout(english.Root, kInterfaceMenus), kEnglishRows);
        std::vector<std::int32_t> englishIds;
        CollectIds(english.Root, englishIds);

        struct Step {
            std::u16string Language;
            const std::vector<std::string>& Rows;
            std::string ExitLabel;
        };
        const Step steps[] = {{u"German", kGermanRows, "Beenden"}, {u"English", kEnglishRows, "Exit"}};
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.Language.begin(), step.Language.end()));
            TMenuItem* language = LanguageItem(program, step.Language);
            ASSERT_NE(language, nullptr) << "the settings window's menu has the language";
            told = {};
            Click(*language);
            // The hosts hear of the new labels at once, before anybody opens the menu: the items
            // keep their ids and the layout its revision, only their labels change.
            ASSERT_TRUE(RunUntil(
                [&] { return std::find(told.Labels.begin(), told.Labels.end(), step.ExitLabel) != told.Labels.end(); },
                5000))
                << "no properties update carried the new labels";
            const sni::test::TReply reply =
                sni::test::Call(Bus_.get(), item, kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii@as)", 0, 0, g_variant_new_strv(nullptr, 0)));
            ASSERT_TRUE(reply.Ok()) << reply.ErrorMessage;
            std::uint32_t now = 0;
            g_variant_get(reply.Value.Get(), "(u@(ia{sv}av))", &now, nullptr);
            EXPECT_EQ(now, english.Revision) << "the layout is the same: its cached ids stay valid";
            // The tip's lines follow with the next period's tip.
            TMenuLayout switched;
            EXPECT_TRUE(RunUntil(
                [&] {
                    switched = ReadMenuLayout(Bus_.get(), item);
                    return switched.Read && RenderMenuLayout(switched.Root, kInterfaceMenus) == step.Rows;
                },
                5000));
            EXPECT_EQ(RenderMenuLayout(switched.Root, kInterfaceMenus), step.Rows);
            std::vector<std::int32_t> ids;
            CollectIds(switched.Root, ids);
            EXPECT_EQ(ids, englishIds);
            EXPECT_EQ(told.LayoutUpdates, 0) << "no item came or went";
        }
        g_dbus_connection_signal_unsubscribe(Bus_.get(), propertiesSubscription);
        g_dbus_connection_signal_unsubscribe(Bus_.get(), layoutSubscription);
        program.ShutDown();
        linuxsys::StopFollowingPanelScheme();
        linuxsys::ClosePanel();
    }
    g_main_loop_unref(loop);
    TearDownProcessWide();
}

}  // namespace
}  // namespace pv::linuxapp::test
