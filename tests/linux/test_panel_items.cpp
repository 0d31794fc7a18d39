// The tray icons' shell requests on Linux: each icon is one item in the panel, with its pictures
// at every size, its tip, and an Id from its interface's key; the host's clicks reach the icon's
// window as the shell's mouse messages; unchanged requests cost nothing on the bus.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "linux/bus_test_support.h"
#include "linux/fake_watcher.h"
#include "platform/icons.h"
#include "platform/linux/hidden_windows.h"
#include "platform/linux/icon_store.h"
#include "platform/linux/panel_items.h"
#include "platform/shell_notify.h"
#include "platform/utf.h"
#include "platform/windowing.h"

namespace pv::linuxsys {
namespace {

using sni::test::Call;
using sni::test::GetAllItemProperties;
using sni::test::ItemProperty;
using sni::test::RunFor;
using sni::test::RunUntil;

// Builds a square picture of one colour; the side is widened to size_t before multiplying.
sni::TPicture Solid(int side, std::uint32_t argb) {
    return {side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side) * side, argb)};
}

// Each test gets a fake watcher that records registered items and its own bus connection to query
// them. KeyOf gives a key only to icon 7, so both Id forms can be checked, and Report lines are
// kept.
class PanelItemsTest : public testing::Test {
protected:
    void SetUp() override {
        // Host_ is null without a session bus, and every test below needs one.
        ASSERT_TRUE(Host_) << "no session bus (run under dbus-run-session)";
        SetUpPanel({.KeyOf = [](std::uint32_t id) { return id == 7 ? std::u16string(u"{KEY-SEVEN}") : u""; },
                    .Report = [this](const std::string& line) { Reports_.push_back(line); }});
    }
    // Subscriptions are dropped first, and the panel is closed before the windows and icons are
    // destroyed.
    void TearDown() override {
        for (guint id : Subscriptions_) g_dbus_connection_signal_unsubscribe(Host_.get(), id);
        ClosePanel();
        for (const WindowHandle w : Windows_) Windowing().DestroyHiddenWindow(w);
        for (const IconHandle h : Icons_) Icons().DestroyIcon(h);
    }
    WindowHandle MakeWindow() {
        // Only tray callbacks are recorded; returning false reports any other event as not
        // handled.
        const WindowHandle w = Windowing().CreateHiddenWindow(HiddenWindowKind::TrayIcon, [this](const WindowEvent& e) {
            if (e.Kind != WindowEventKind::TrayCallback) return false;
            Actions_.push_back(e.Action);
            return true;
        });
        Windows_.push_back(w);
        return w;
    }
    // A tray picture at two sizes, as the program makes one for a panel.
    IconHandle TrayPicture(std::uint32_t argb) {
        const IconHandle a = NewIcon({Solid(16, argb)});
        const IconHandle b = NewIcon({Solid(22, argb)});
        const std::array<IconHandle, 2> both{a, b};
        // CombineIcons joins both sizes into one handle, and all three handles are kept for
        // TearDown to destroy.
        const IconHandle combined = Icons().CombineIcons(both);
        Icons_.insert(Icons_.end(), {a, b, combined});
        return combined;
    }
    // The flags decide which of the callback message, icon and tip the panel reads from the
    // request.
    static TNotifyIconData Data(WindowHandle w, std::uint32_t id, std::uint32_t flags, IconHandle icon,
                                const std::u16string& tip) {
        TNotifyIconData d;
        d.Wnd = w;
        d.ID = id;
        d.Flags = flags;
        d.CallbackMessage = shell::kCallbackMessage;
        d.Icon = icon;
        SetField(d.Tip, tip);
        return d;
    }
    // Records the member name of every signal sent from the item's bus name. NameHasOwner's result
    // is unused; the call makes one round trip to the bus after subscribing.
    void WatchSignals(const std::string& busName) {
        Subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            Host_.get(), busName.c_str(), nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*,
               gpointer self) { static_cast<PanelItemsTest*>(self)->Signals_.push_back(name); },
            this, nullptr));
        sni::test::NameHasOwner(Host_.get(), busName);
    }
    // Bus names in the order the items registered with the watcher; at() throws if that item has
    // not registered yet.
    std::string BusNameOf(std::size_t registration) const { return Watcher_.Services().at(registration); }

    glib::TConnection Host_ = sni::test::Connect();
    sni::test::TFakeWatcher Watcher_;
    std::vector<TrayAction> Actions_;
    std::vector<std::string> Reports_;
    std::vector<std::string> Signals_;
    std::vector<guint> Subscriptions_;
    std::vector<WindowHandle> Windows_;
    std::vector<IconHandle> Icons_;
};

// Flags for a full request: callback message, icon and tip.
constexpr std::uint32_t kAll = shell::kNifMessage | shell::kNifIcon | shell::kNifTip;

TEST_F(PanelItemsTest, EachIconIsOneItemWithItsPicturesTipAndKeyedId) {
    IShellNotify& shell = ShellNotify();
    const WindowHandle w1 = MakeWindow(), w2 = MakeWindow();
    // Icon 7 has a key and icon 9 has none. A second add for the same window and id fails.
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimAdd, Data(w1, 7, kAll, TrayPicture(0xFF00FF00), u"eth0\nSent: 1 KB")));
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimAdd, Data(w2, 9, kAll, TrayPicture(0xFFFF0000), u"All interfaces")));
    EXPECT_FALSE(shell.NotifyIcon(shell::kNimAdd, Data(w2, 9, kAll, TrayPicture(0xFFFF0000), u"again")))
        << "a second add of one icon is refused";
    // Items register with the watcher later, so the loop runs until both have.
    ASSERT_TRUE(RunUntil([&] { return Watcher_.Services().size() == 2; }));

    const sni::test::TReply all = GetAllItemProperties(Host_.get(), BusNameOf(0));
    ASSERT_TRUE(all.Ok()) << all.ErrorName;
    const glib::TVariant id = ItemProperty(Host_.get(), BusNameOf(0), "Id");
    EXPECT_NE(std::string(g_variant_get_string(id.Get(), nullptr)).find("{KEY-SEVEN}"), std::string::npos);
    const glib::TVariant otherId = ItemProperty(Host_.get(), BusNameOf(1), "Id");
    EXPECT_NE(std::string(g_variant_get_string(otherId.Get(), nullptr)).find("9"), std::string::npos)
        << "without a key, the number names the item";
    // The 16 and 22 pixel sizes arrive as two pixmaps in that order, each as ARGB bytes, so
    // 0xFF00FF00 gives FF 00 FF 00.
    const glib::TVariant pixmaps = ItemProperty(Host_.get(), BusNameOf(0), "IconPixmap");
    ASSERT_EQ(g_variant_n_children(pixmaps.Get()), 2u);
    for (gsize i = 0; i < 2; ++i) {
        gint32 width = 0, height = 0;
        GVariant* bytes = nullptr;
        g_variant_get_child(pixmaps.Get(), i, "(ii@ay)", &width, &height, &bytes);
        EXPECT_EQ(width, i == 0 ? 16 : 22);
        gsize n = 0;
        const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
        ASSERT_EQ(n, static_cast<gsize>(width * height * 4));
        EXPECT_EQ((std::array<std::uint8_t, 4>{data[0], data[1], data[2], data[3]}),
                  (std::array<std::uint8_t, 4>{0xFF, 0x00, 0xFF, 0x00}));
        g_variant_unref(bytes);
    }
    const glib::TVariant tip = ItemProperty(Host_.get(), BusNameOf(0), "ToolTip");
    const gchar* title = nullptr;
    const gchar* body = nullptr;
    // Null pointers skip the icon name and pixmaps. The tip's first line is the title and the rest
    // the body.
    g_variant_get(tip.Get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, &body);
    EXPECT_STREQ(title, "eth0");
    EXPECT_STREQ(body, "Sent: 1 KB");
}

// Changes are found by content, not by handle. A copied icon with the same tip emits nothing, and
// each changed field emits its own signal.
TEST_F(PanelItemsTest, OnlyAChangedPictureOrTipReachesTheBus) {
    IShellNotify& shell = ShellNotify();
    const WindowHandle w = MakeWindow();
    const IconHandle green = TrayPicture(0xFF00FF00);
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimAdd, Data(w, 1, kAll, green, u"eth0")));
    ASSERT_TRUE(RunUntil([&] { return Watcher_.Services().size() == 1; }));
    WatchSignals(BusNameOf(0));
    // The same picture (another handle of it) and tip: no signal.
    const IconHandle copy = Icons().CopyIcon(green);
    Icons_.push_back(copy);
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimModify, Data(w, 1, kAll, copy, u"eth0")));
    // The wait gives a wrong signal time to arrive before the list is checked.
    RunFor(50);
    EXPECT_TRUE(Signals_.empty());
    // A tip alone; then a picture alone (a request without the tip flag keeps the tip).
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimModify, Data(w, 1, shell::kNifTip, 0, u"eth0\nReceived: 2 KB")));
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimModify, Data(w, 1, shell::kNifIcon, TrayPicture(0xFFFF0000), u"")));
    ASSERT_TRUE(RunUntil([&] { return Signals_.size() >= 2; }));
    // The extra wait lets a third, unwanted signal still show up in the list.
    RunFor(30);
    EXPECT_EQ(Signals_, (std::vector<std::string>{"NewToolTip", "NewIcon"}));
    const glib::TVariant tip = ItemProperty(Host_.get(), BusNameOf(0), "ToolTip");
    const gchar* body = nullptr;
    g_variant_get(tip.Get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, nullptr, &body);
    EXPECT_STREQ(body, "Received: 2 KB");
    // Modify for id 2, which was never added, fails.
    EXPECT_FALSE(shell.NotifyIcon(shell::kNimModify, Data(w, 2, kAll, green, u"x"))) << "an unknown icon";
}

// Each host method arrives at the icon's window as a down and up pair of the matching button.
TEST_F(PanelItemsTest, TheHostsClicksReachTheIconsWindowAsMouseMessages) {
    IShellNotify& shell = ShellNotify();
    const WindowHandle w = MakeWindow();
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimAdd, Data(w, 1, kAll, TrayPicture(0xFF00FF00), u"eth0")));
    ASSERT_TRUE(RunUntil([&] { return Watcher_.Services().size() == 1; }));
    struct Case {
        const char* Method;
        std::vector<TrayAction> Expected;
    };
    const Case cases[] = {
        {"Activate", {TrayAction::LeftDown, TrayAction::LeftUp}},
        {"ContextMenu", {TrayAction::RightDown, TrayAction::RightUp}},
        {"SecondaryActivate", {TrayAction::MiddleDown, TrayAction::MiddleUp}},
    };
    for (const Case& c : cases) {
        Actions_.clear();
        const sni::test::TReply reply = Call(Host_.get(), BusNameOf(0), sni::kItemPath, sni::kItemInterface, c.Method,
                                             g_variant_new("(ii)", 10, 20));
        EXPECT_TRUE(reply.Ok()) << c.Method << ": " << reply.ErrorName;
        EXPECT_EQ(Actions_, c.Expected) << c.Method;
    }
}

// An item added without the icon flag still publishes at least one pixmap.
TEST_F(PanelItemsTest, ADeletedIconLeavesThePanelAndAnIconWithoutPictureShowsTheProgramsOwn) {
    IShellNotify& shell = ShellNotify();
    const WindowHandle w = MakeWindow();
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimAdd, Data(w, 1, shell::kNifTip, 0, u"starting")));
    ASSERT_TRUE(RunUntil([&] { return Watcher_.Services().size() == 1; }));
    const std::string name = BusNameOf(0);
    const glib::TVariant pixmaps = ItemProperty(Host_.get(), name, "IconPixmap");
    EXPECT_GE(g_variant_n_children(pixmaps.Get()), 1u) << "the program's own icon stands in";
    // Deleting succeeds once and fails the second time, and the item's bus name is then released,
    // which the loop waits for.
    ASSERT_TRUE(shell.NotifyIcon(shell::kNimDelete, Data(w, 1, 0, 0, u"")));
    EXPECT_FALSE(shell.NotifyIcon(shell::kNimDelete, Data(w, 1, 0, 0, u"")));
    ASSERT_TRUE(RunUntil([&] { return !sni::test::NameHasOwner(Host_.get(), name); }));
    // A click that was on its way finds no icon: nothing happens.
    EXPECT_TRUE(Actions_.empty());
}

}  // namespace
}  // namespace pv::linuxsys

namespace pv::linuxsys {
namespace {

// With MenuOf set, each item publishes a dbusmenu at /MenuBar. MenuOf is called when the item is
// added and again on AboutToShow.
TEST_F(PanelItemsTest, WithMenusEachItemHasTheProgramsMenuAndAChoiceComesBackByTheIconsNumber) {
    TMenuItem menu;
    // Labels mark mnemonics with &, which reach the host as _. The "-" entry is a separator and
    // still takes a row.
    menu.Add(u"MenuItemStatus", u"&Status")->Action = 1;
    menu.Add({}, u"-");
    TMenuItem* exit = menu.Add(u"MenuItemExit", u"E&xit");
    exit->Action = 7;
    exit->Key = u"{K}";
    exit->OnClick = [](TMenuItem&) {};
    std::vector<std::uint32_t> asked;
    std::vector<std::pair<std::uint32_t, TMenuChoice>> chosen;
    // This test sets the panel up again, now with menu callbacks and no KeyOf.
    SetUpPanel({.KeyOf = {},
                .Report = [](const std::string&) {},
                .MenuOf = [&](std::uint32_t id) -> const TMenuItem* {
                    asked.push_back(id);
                    return &menu;
                },
                .MenuChosen = [&](std::uint32_t id, const TMenuChoice& choice) { chosen.emplace_back(id, choice); }});
    const WindowHandle w = MakeWindow();
    ASSERT_TRUE(ShellNotify().NotifyIcon(shell::kNimAdd, Data(w, 42, kAll, TrayPicture(0xFF00FF00), u"eth0")));
    ASSERT_TRUE(RunUntil([&] { return Watcher_.Services().size() == 1; }));
    const std::string item = BusNameOf(0);
    const glib::TVariant path = ItemProperty(Host_.get(), item, "Menu");
    ASSERT_FALSE(path.Empty());
    EXPECT_STREQ(g_variant_get_string(path.Get(), nullptr), "/MenuBar");
    EXPECT_EQ(asked, std::vector<std::uint32_t>{42}) << "the menu is there when the item comes";

    const sni::test::TReply about = Call(Host_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow",
                                         g_variant_new("(i)", 0));
    ASSERT_TRUE(about.Ok()) << about.ErrorName;
    EXPECT_EQ(asked.size(), 2u) << "and made anew before it opens";
    const sni::test::TReply layout = Call(Host_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    ASSERT_TRUE(layout.Ok()) << layout.ErrorName;
    // Three top-level rows: status, separator and exit.
    const std::vector<sni::test::TMenuRow> rows = sni::test::LayoutTopLevel(layout.Value.Get());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Label, "_Status");
    EXPECT_EQ(rows[2].Label, "E_xit");

    // A clicked event on the exit row comes back through MenuChosen with the icon's id 42 and the
    // item's Action, Key and Name.
    const sni::test::TReply click = Call(Host_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                         g_variant_new("(isvu)", rows[2].Id, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_TRUE(click.Ok()) << click.ErrorName;
    // The loop runs until the choice has been delivered.
    ASSERT_TRUE(RunUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen[0].first, 42u);
    EXPECT_EQ(chosen[0].second.Action, 7);
    EXPECT_EQ(chosen[0].second.Key, u"{K}");
    EXPECT_EQ(chosen[0].second.Name, u"MenuItemExit");
}

// The menu leads with the tip's lines: a tip that gains or loses lines gives the menu again at
// once, so that a host has the menu's rows before it opens it; new figures alone do not.
TEST_F(PanelItemsTest, ATipThatGainsOrLosesLinesGivesTheMenuAgainAndNewFiguresDoNot) {
    // Counts MenuOf calls to see when the menu is made again.
    TMenuItem menu;
    menu.Add(u"MenuItemExit", u"E&xit")->OnClick = [](TMenuItem&) {};
    int asked = 0;
    SetUpPanel({.KeyOf = {},
                .Report = [](const std::string&) {},
                .MenuOf = [&](std::uint32_t) -> const TMenuItem* {
                    ++asked;
                    return &menu;
                },
                .MenuChosen = [](std::uint32_t, const TMenuChoice&) {}});
    const WindowHandle w = MakeWindow();
    ASSERT_TRUE(ShellNotify().NotifyIcon(shell::kNimAdd, Data(w, 5, shell::kNifTip, 0, u"eth0")));
    // The menu is asked for once while the add runs, before the call returns.
    ASSERT_EQ(asked, 1);
    struct Step {
        std::u16string Tip;
        int Asked;  // the menus asked for, in all, after the step
    };
    // The count rises only when the tip's line count changes. One to three lines asks, new figures
    // do not, three to four and four to one ask, and a new one-line title does not.
    const Step steps[] = {
        {u"eth0\nSent: 1 KB\nReceived: 2 KB", 2},  // lines came
        {u"eth0\nSent: 5 KB\nReceived: 9 KB", 2},  // figures only
        {u"eth0\nSent: 5 KB\nReceived: 9 KB\nRates: 1 KB/s", 3},
        {u"eth0", 4},  // lines went
        {u"eth1", 4},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(ShellNotify().NotifyIcon(shell::kNimModify, Data(w, 5, shell::kNifTip, 0, step.Tip)));
        EXPECT_EQ(asked, step.Asked) << Utf16ToUtf8(step.Tip);
    }
    // A change without a tip leaves the menu alone.
    ASSERT_TRUE(ShellNotify().NotifyIcon(shell::kNimModify, Data(w, 5, shell::kNifIcon, TrayPicture(0xFF0000FF), u"")));
    EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace pv::linuxsys
