// The real pulsivo on a private session bus with a panel's watcher: its items, their pictures
// and tips, traffic on a veth pair of the test's own, clicks, a second start, and its end.
#include <gtest/gtest.h>

#include <signal.h>
#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linux/bus_daemon.h"
#include "linux/bus_test_support.h"
#include "linux/fake_logind.h"
#include "linux/fake_notification_server.h"
#include "linux/fake_portal.h"
#include "linux/fake_watcher.h"
#include "linux/pulsivo_process.h"
#include "linux/veth_pair.h"
#include "linux/x_display.h"
#include "platform/iphlpapi.h"
#include "platform/linux/desktop_scheme.h"
#include "platform/linux/registry.h"
#include "platform/utf.h"

namespace pv::linuxapp::test {
namespace {

using sni::test::Call;
using sni::test::ItemProperty;
using sni::test::NameHasOwner;
using sni::test::RunFor;
using sni::test::RunUntil;
using sni::test::TFakeWatcher;


// A picture as the bus carries it: width, height and A, R, G, B bytes.
struct TPixmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Argb;
    bool operator==(const TPixmap&) const = default;
};

std::vector<TPixmap> Pixmaps(GDBusConnection* bus, const std::string& item) {
    std::vector<TPixmap> out;
    const glib::TVariant value = ItemProperty(bus, item, "IconPixmap");
    if (value.Empty()) return out;
    for (gsize i = 0; i < g_variant_n_children(value.Get()); ++i) {
        TPixmap p;
        GVariant* bytes = nullptr;
        g_variant_get_child(value.Get(), i, "(ii@ay)", &p.Width, &p.Height, &bytes);
        gsize n = 0;
        const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
        p.Argb.assign(data, data + n);
        g_variant_unref(bytes);
        out.push_back(std::move(p));
    }
    return out;
}

std::string StringProperty(GDBusConnection* bus, const std::string& item, const char* name) {
    const glib::TVariant value = ItemProperty(bus, item, name);
    return value.Empty() ? std::string() : g_variant_get_string(value.Get(), nullptr);
}

std::pair<std::string, std::string> Tip(GDBusConnection* bus, const std::string& item) {
    const glib::TVariant tip = ItemProperty(bus, item, "ToolTip");
    if (tip.Empty()) return {};
    const gchar* title = nullptr;
    const gchar* body = nullptr;
    g_variant_get(tip.Get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, &body);
    return {title, body};
}

// A shipped picture as the bus would carry it (straight alpha, A, R, G, B).
TPixmap ShippedPicture(const std::string& relative) {
    std::ifstream in(std::string(PV_SOURCE_DIR) + "/data/IconSets/" + relative, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
    TPixmap p;
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(ctx.get(), file.data(), file.size());
    spng_ihdr header{};
    std::size_t size = 0;
    if (spng_get_ihdr(ctx.get(), &header) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return p;
    std::vector<std::uint8_t> rgba(size);
    if (spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return p;
    p.Width = static_cast<int>(header.width);
    p.Height = static_cast<int>(header.height);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint8_t a = rgba[i + 3];
        // Fully clear pixels carry no colour.
        p.Argb.insert(p.Argb.end(), {a, a ? rgba[i] : std::uint8_t(0), a ? rgba[i + 1] : std::uint8_t(0),
                                     a ? rgba[i + 2] : std::uint8_t(0)});
    }
    return p;
}

// Fully clear pixels carry no colour (a decoder may keep any).
TPixmap Normalised(TPixmap p) {
    for (std::size_t i = 0; i + 3 < p.Argb.size(); i += 4)
        if (p.Argb[i] == 0) p.Argb[i + 1] = p.Argb[i + 2] = p.Argb[i + 3] = 0;
    return p;
}

// Which of the set's state pictures (1-5) an item shows, judged by its 16-pixel picture; 0: none.
int ShownState(const std::vector<TPixmap>& pixmaps, const std::string& set) {
    for (const TPixmap& p : pixmaps) {
        if (p.Width != 16) continue;
        for (int state = 1; state <= 5; ++state)
            if (Normalised(p) == ShippedPicture(set + "/00" + std::to_string(state) + ".png")) return state;
    }
    return 0;
}

// The interface table's key of an interface by name, in the settings file's form.
std::string KeyOfInterface(const std::string& name) {
    auto library = IpHelper().Load();
    RawIfTable* table = nullptr;
    if (library->GetIfTable2(table) != 0) return {};
    std::string key;
    for (std::uint32_t i = 0; i < library->RowCount(table); ++i) {
        TMibIfRow2 row;
        library->ReadRow(table, i, row);
        std::u16string alias(row.Alias.data());
        if (Utf16ToUtf8(alias) == name) key = Utf16ToUtf8(GuidToString(row.InterfaceGuid));
    }
    library->FreeMibTable(table);
    return key;
}

class PulsivoTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Bus_) << "no session bus (run under dbus-run-session)";
        ASSERT_FALSE(Home_.Path().empty());
        std::filesystem::create_directories(SettingsFolder(Home_.Path()));
    }
    std::unique_ptr<TPulsivoProcess> Start(std::vector<std::string> arguments = {"--tray"}) {
        return std::make_unique<TPulsivoProcess>(Home_.Path(), std::move(arguments));
    }
    // The item whose Id names the key, among those registered; "" when none.
    std::string ItemOf(const std::string& key) {
        for (const std::string& name : Watcher_->Services())
            if (NameHasOwner(Bus_.get(), name) && StringProperty(Bus_.get(), name, "Id").find(key) != std::string::npos)
                return name;
        return {};
    }
    std::size_t LiveItems() {
        std::size_t n = 0;
        for (const std::string& name : Watcher_->Services()) n += NameHasOwner(Bus_.get(), name) ? 1 : 0;
        return n;
    }
    // The file as the Windows program writes it: UTF-16 little-endian with its byte-order mark and
    // CR LF line ends (a file copied from Windows).
    void WriteIntfsAsWindowsDoes(const std::string& asciiText) {
        std::ofstream out(SettingsFolder(Home_.Path()) / "PvoIntfs.ini", std::ios::binary);
        out.put('\xFF').put('\xFE');
        for (const char c : asciiText) out.put(c).put('\0');
    }

    glib::TConnection Bus_ = sni::test::Connect();
    TScratchFolder Home_;
    std::unique_ptr<TFakeWatcher> Watcher_ = std::make_unique<TFakeWatcher>();
};

TEST_F(PulsivoTest, TheAllInterfacesIconIsOneItemWithTheSetsPicturesAtEverySize) {
    // Without internet pictures the icon shows one of the set's files, whatever this machine's routes.
    WriteIntfsAsWindowsDoes(std::string("[") + kAllKey + "]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Default1\r\n");
    auto pulsivo = Start();
    ASSERT_TRUE(pulsivo->Started());
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
    RunFor(300);
    EXPECT_EQ(LiveItems(), 1u) << "only the all-interfaces icon shows by default";
    const std::string item = ItemOf(kAllKey);
    EXPECT_EQ(StringProperty(Bus_.get(), item, "Category"), "Hardware");
    EXPECT_EQ(StringProperty(Bus_.get(), item, "Status"), "Active");
    const std::vector<TPixmap> pixmaps = Pixmaps(Bus_.get(), item);
    std::vector<int> sizes;
    for (const TPixmap& p : pixmaps) sizes.push_back(p.Width);
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48}));
    // Every size is the same state's picture of the set, where the set has that size as a file.
    const int state = ShownState(pixmaps, "Default1");
    ASSERT_NE(state, 0) << "the 16-pixel picture is one of the set's";
    const std::string file = "/00" + std::to_string(state) + ".png";
    for (const TPixmap& p : pixmaps) {
        if (p.Width == 22) continue;  // made by the size rule from the 20 or 24 pixel pictures
        const std::string path = p.Width == 16 ? "Default1" + file : "Default1/" + std::to_string(p.Width) + file;
        EXPECT_EQ(Normalised(p), ShippedPicture(path)) << path;
    }
    const auto [title, body] = Tip(Bus_.get(), item);
    EXPECT_FALSE(title.empty());
    EXPECT_FALSE(body.empty()) << "the tip's figures";
    EXPECT_EQ(StringProperty(Bus_.get(), item, "Title"), title);
    pulsivo->SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0)) << pulsivo->StandardError();
}

TEST_F(PulsivoTest, TrafficOnAnInterfaceChangesItsPictureAndTipAndItsRemovalTakesItsItem) {
    linuxnet::test::TVethPair pair("pve2", {0x02, 0x50, 0x56, 0x00, 0x00, 0x01}, {0x02, 0x50, 0x56, 0x00, 0x00, 0x02});
    if (const std::string why = pair.Create(); !why.empty()) GTEST_SKIP() << why;
    const std::string key = KeyOfInterface(pair.Near());
    ASSERT_FALSE(key.empty());
    WriteIntfsAsWindowsDoes("[" + key + "]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Default1\r\n");
    auto pulsivo = Start();
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(key).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
    const std::string item = ItemOf(key);
    EXPECT_FALSE(ItemOf(kAllKey).empty()) << "the all-interfaces icon shows by its own default choice";
    EXPECT_EQ(Tip(Bus_.get(), item).first, pair.Near());
    const std::string quietBody = Tip(Bus_.get(), item).second;
    // Frames received: the picture turns to receiving (3) or both (4), the totals grow.
    bool sawReceiving = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            pair.SendFromFar(20, 1000);
            const int state = ShownState(Pixmaps(Bus_.get(), item), "Default1");
            sawReceiving = sawReceiving || state == 3 || state == 4;
            return sawReceiving && Tip(Bus_.get(), item).second != quietBody;
        },
        10000))
        << "state " << ShownState(Pixmaps(Bus_.get(), item), "Default1") << ", tip " << Tip(Bus_.get(), item).second;
    ASSERT_TRUE(pair.RemoveLink());
    EXPECT_TRUE(RunUntil([&] { return !NameHasOwner(Bus_.get(), item); }, 10000)) << "the item goes with the interface";
    EXPECT_FALSE(ItemOf(kAllKey).empty()) << "the all-interfaces icon stays";
    pulsivo->SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0)) << pulsivo->StandardError();
}

TEST_F(PulsivoTest, ALeftClickOpensTheNetworkToolAndASecondStartShowsTheFirstsSettings) {
    MakeRecordingProgram(Home_.Path(), "nm-connection-editor");
    auto pulsivo = Start();
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
    const sni::test::TReply click =
        Call(Bus_.get(), ItemOf(kAllKey), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
             g_variant_new("(ii)", 5, 5));
    EXPECT_TRUE(click.Ok()) << click.ErrorName;
    EXPECT_TRUE(RunUntil([&] { return !RecordedCalls(Home_.Path(), "nm-connection-editor").empty(); }, 10000))
        << "the left click's tool was started; " << pulsivo->StandardError();

    auto visible = [&] {
        const sni::test::TReply reply =
            Call(Bus_.get(), "org.pulsivo.Pulsivo", "/org/pulsivo/Pulsivo", "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", "org.pulsivo.Pulsivo", "SettingsVisible"));
        if (!reply.Ok()) return false;
        GVariant* inner = nullptr;
        g_variant_get(reply.Value.Get(), "(v)", &inner);
        const bool shown = g_variant_get_boolean(inner);
        g_variant_unref(inner);
        return shown;
    };
    EXPECT_FALSE(visible()) << "started with --tray";
    auto second = Start();
    EXPECT_EQ(second->WaitForExit(10000), std::optional<int>(0)) << second->StandardError();
    EXPECT_TRUE(RunUntil(visible, 5000));
    EXPECT_TRUE(pulsivo->Running()) << "the first goes on";
    pulsivo->SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0)) << pulsivo->StandardError();
}

TEST_F(PulsivoTest, EverySignalOfTheSessionsEndSavesBothFilesAndEndsWithZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::filesystem::remove_all(SettingsFolder(Home_.Path()));
        auto pulsivo = Start();
        ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
        pulsivo->SendSignal(signal);
        EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0)) << strsignal(signal) << pulsivo->StandardError();
        EXPECT_TRUE(std::filesystem::exists(SettingsFolder(Home_.Path()) / "PvoOpts.ini")) << strsignal(signal);
        EXPECT_TRUE(std::filesystem::exists(SettingsFolder(Home_.Path()) / "PvoIntfs.ini")) << strsignal(signal);
        RunUntil([&] { return LiveItems() == 0; }, 5000);
    }
    // The log-on start, on by default, is the desktop's autostart entry.
    EXPECT_TRUE(std::filesystem::exists(Home_.Path() / "config" / "autostart" / "pulsivo.desktop"));
    // An end at any moment of the start-up or of a period, once the program runs its own code (a
    // signal before that ends any program): no crash, status 0.
    for (const int delayMs : {0, 20, 60, 150, 400, 1100}) {
        auto pulsivo = Start();
        ASSERT_TRUE(pulsivo->WaitUntilHolding(SIGTERM, 10000));
        RunFor(delayMs);
        pulsivo->SendSignal(SIGTERM);
        const std::optional<int> status = pulsivo->WaitForExit(10000);
        EXPECT_EQ(status, std::optional<int>(0)) << "after " << delayMs << " ms; signal " << pulsivo->Signal() << "\n"
                                                 << pulsivo->StandardError();
    }
}

// The first start speaks the user's language when the language file has it, and keeps it: the
// language is the user's choice from then on, whatever the environment says later.
TEST_F(PulsivoTest, TheFirstStartTakesTheUsersLanguageAndKeepsIt) {
    const std::filesystem::path options = SettingsFolder(Home_.Path()) / "PvoOpts.ini";
    const struct {
        const char* Lang;
        const char* Title;
    } starts[] = {
        {"LANG=de_DE.UTF-8", "Alle Schnittstellen (alle Adapter zusammen)"},
        {"LANG=fr_FR.UTF-8", "Alle Schnittstellen (alle Adapter zusammen)"},
    };
    for (const auto& start : starts) {
        TPulsivoProcess pulsivo(Home_.Path(), {"--tray"}, {start.Lang});
        ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo.StandardError();
        EXPECT_EQ(StringProperty(Bus_.get(), ItemOf(kAllKey), "Title"), start.Title) << start.Lang;
        pulsivo.SendSignal(SIGTERM);
        ASSERT_EQ(pulsivo.WaitForExit(10000), std::optional<int>(0)) << pulsivo.StandardError();
        RunUntil([&] { return LiveItems() == 0; }, 5000);
    }
    std::ifstream in(options, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;  // the file is UTF-16: its ASCII letters are every other byte
    for (std::size_t i = 2; i < bytes.size(); i += 2) text += bytes[i];
    EXPECT_NE(text.find("CurLang=German"), std::string::npos) << text;
    // Without a language of the user's the first start is in English.
    std::filesystem::remove(options);
    TPulsivoProcess english(Home_.Path(), {"--tray"}, {"LANG=C.UTF-8"});
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << english.StandardError();
    EXPECT_EQ(StringProperty(Bus_.get(), ItemOf(kAllKey), "Title"), "All interfaces (all adapters together)");
    english.SendSignal(SIGTERM);
    EXPECT_EQ(english.WaitForExit(10000), std::optional<int>(0)) << english.StandardError();
}

TEST_F(PulsivoTest, WithoutAPanelItWaitsSaysSoOnceAndShowsItsIconWhenOneComes) {
    Watcher_.reset();
    auto pulsivo = Start();
    ASSERT_TRUE(RunUntil([&] { return pulsivo->StandardError().find("StatusNotifierWatcher") != std::string::npos; },
                         kStartTimeoutMs));
    RunFor(1500);
    const std::string err = pulsivo->StandardError();
    EXPECT_EQ(err.find("StatusNotifierWatcher"), err.rfind("StatusNotifierWatcher")) << "said once: " << err;
    Watcher_ = std::make_unique<TFakeWatcher>();
    EXPECT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, 10000));
    pulsivo->SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0));
}

TEST_F(PulsivoTest, TheCommandLineFollowsLinuxHabits) {
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
    };
    const Case cases[] = {{{"--version"}, 0}, {{"--help"}, 0}, {{"--bogus"}, 2}, {{"/tray"}, 2}};
    for (const Case& c : cases) {
        auto pulsivo = Start(c.Arguments);
        EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(c.Status)) << c.Arguments.front();
    }
    EXPECT_EQ(LiveItems(), 0u) << "none of them showed an icon";
}

}  // namespace
}  // namespace pv::linuxapp::test

namespace pv::linuxapp::test {
namespace {

// logind on a stand-in system bus: the program holds a sleep lock while it runs, lets it go once
// it has answered a sleep, takes a new one at the resume, and a shutdown ends it with its settings
// written.
TEST_F(PulsivoTest, SleepResumeAndShutdownFromLogind) {
    TBusDaemon system;
    ASSERT_FALSE(system.Address().empty());
    TFakeLogind logind(system);
    ASSERT_TRUE(RunUntil([&] { return logind.OwnsName(); }));
    TPulsivoProcess pulsivo(Home_.Path(), {"--tray"}, {"DBUS_SYSTEM_BUS_ADDRESS=" + system.Address()});
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo.StandardError();
    ASSERT_TRUE(RunUntil([&] { return logind.InhibitCalls().size() == 1; }, 10000)) << pulsivo.StandardError();
    EXPECT_EQ(logind.InhibitCalls()[0].What, "sleep");
    EXPECT_EQ(logind.InhibitCalls()[0].Mode, "delay");
    EXPECT_FALSE(logind.LockClosed(0));

    logind.PrepareForSleep(true);
    EXPECT_TRUE(RunUntil([&] { return logind.LockClosed(0); }, 10000)) << "the lock goes once the sleep was answered";
    logind.PrepareForSleep(false);
    ASSERT_TRUE(RunUntil([&] { return logind.InhibitCalls().size() == 2; }, 10000)) << "a new lock at the resume";
    EXPECT_TRUE(pulsivo.Running());
    EXPECT_FALSE(ItemOf(kAllKey).empty()) << "the icon stays through the sleep";

    std::filesystem::remove(SettingsFolder(Home_.Path()) / "PvoOpts.ini");
    logind.PrepareForShutdown(true);
    EXPECT_EQ(pulsivo.WaitForExit(10000), std::optional<int>(0)) << pulsivo.StandardError();
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder(Home_.Path()) / "PvoOpts.ini"));
}

}  // namespace
}  // namespace pv::linuxapp::test

namespace pv::linuxapp::test {
namespace {

std::vector<sni::test::TMenuRow> MenuRows(GDBusConnection* bus, const std::string& item) {
    Call(bus, item, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
    const sni::test::TReply reply = Call(bus, item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                         g_variant_new("(ii@as)", 0, 1, g_variant_new_strv(nullptr, 0)));
    return reply.Ok() ? sni::test::LayoutTopLevel(reply.Value.Get()) : std::vector<sni::test::TMenuRow>{};
}

// The panel's menu: the tip's lines first (they do nothing), then the left click's action; its
// items run the program's commands.
TEST_F(PulsivoTest, TheMenuLeadsWithTheTipAndTheLeftClicksActionAndRunsTheProgramsCommands) {
    MakeRecordingProgram(Home_.Path(), "nm-connection-editor");
    auto pulsivo = Start();
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
    const std::string item = ItemOf(kAllKey);
    const glib::TVariant path = ItemProperty(Bus_.get(), item, "Menu");
    ASSERT_FALSE(path.Empty());
    EXPECT_STREQ(g_variant_get_string(path.Get(), nullptr), "/MenuBar");
    const std::vector<sni::test::TMenuRow> rows = MenuRows(Bus_.get(), item);
    ASSERT_GE(rows.size(), 5u);
    const auto [title, body] = Tip(Bus_.get(), item);
    EXPECT_EQ(rows[0].Label, title);
    EXPECT_FALSE(rows[0].Enabled) << "a fact, not a command";
    std::size_t separator = 0;
    while (separator < rows.size() && rows[separator].Type != "separator") ++separator;
    ASSERT_LT(separator + 1, rows.size());
    for (std::size_t i = 0; i < separator; ++i) EXPECT_FALSE(rows[i].Enabled) << rows[i].Label;
    const sni::test::TMenuRow& leftClick = rows[separator + 1];
    EXPECT_TRUE(leftClick.Enabled);
    Call(Bus_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "Event",
         g_variant_new("(isvu)", leftClick.Id, "clicked", g_variant_new_int32(0), 0u));
    EXPECT_TRUE(RunUntil([&] { return !RecordedCalls(Home_.Path(), "nm-connection-editor").empty(); }, 10000))
        << leftClick.Label << " starts what the left click starts";

    const sni::test::TMenuRow& last = rows.back();
    EXPECT_EQ(last.Label, "Exit");
    Call(Bus_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "Event",
         g_variant_new("(isvu)", last.Id, "clicked", g_variant_new_int32(0), 0u));
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0)) << pulsivo->StandardError();
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder(Home_.Path()) / "PvoOpts.ini"));
}

}  // namespace
}  // namespace pv::linuxapp::test

namespace pv::linuxapp::test {
namespace {

// The labels of every item of a GetLayout reply, at every depth.
void CollectLabels(GVariant* node, std::vector<std::string>& labels) {
    GVariant* properties = g_variant_get_child_value(node, 1);
    const gchar* label = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &label)) labels.emplace_back(label);
    g_variant_unref(properties);
    GVariant* children = g_variant_get_child_value(node, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        CollectLabels(child, labels);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
}

// The menus are held ready in the panel: an interface that comes is in the all-interfaces icon's
// menu before anybody opens it, and the layout's revision went up once.
TEST_F(PulsivoTest, AnInterfaceThatComesIsInTheMenuBeforeItOpens) {
    auto pulsivo = Start();
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
    const std::string item = ItemOf(kAllKey);
    int layoutUpdates = 0;
    const guint subscription = g_dbus_connection_signal_subscribe(
        Bus_.get(), item.c_str(), "com.canonical.dbusmenu", "LayoutUpdated", "/MenuBar", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &layoutUpdates, nullptr);
    NameHasOwner(Bus_.get(), item);  // the match rule is in place
    const auto layout = [&](std::uint32_t& revision) {
        std::vector<std::string> labels;
        const sni::test::TReply reply = Call(Bus_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!reply.Ok()) return labels;
        GVariant* root = nullptr;
        g_variant_get(reply.Value.Get(), "(u@(ia{sv}av))", &revision, &root);
        CollectLabels(root, labels);
        g_variant_unref(root);
        return labels;
    };
    std::uint32_t before = 0;
    layout(before);
    RunFor(2000);  // a period or more: whatever else comes at the start has come
    layout(before);
    layoutUpdates = 0;

    linuxnet::test::TVethPair pair("pve3", {0x02, 0x50, 0x56, 0x00, 0x01, 0x01}, {0x02, 0x50, 0x56, 0x00, 0x01, 0x02});
    if (const std::string why = pair.Create(); !why.empty()) {
        g_dbus_connection_signal_unsubscribe(Bus_.get(), subscription);
        GTEST_SKIP() << why;
    }
    std::uint32_t after = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
            const std::vector<std::string> labels = layout(after);
            return std::find(labels.begin(), labels.end(), pair.Near()) != labels.end();
        },
        10000))
        << "the new interface is listed without an AboutToShow";
    RunFor(300);
    EXPECT_EQ(layoutUpdates, 1);
    EXPECT_EQ(after, before + 1);
    g_dbus_connection_signal_unsubscribe(Bus_.get(), subscription);
    pair.Remove();
    pulsivo->SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0));
}

}  // namespace
}  // namespace pv::linuxapp::test

namespace pv::linuxapp::test {
namespace {

// The settings window on a display of the test's own: opened from the panel menu, a choice made
// with the keyboard and applied with Enter, a language chosen in its menu bar, a second start, and
// Exit from its menu bar.
class SettingsWindowE2eTest : public PulsivoTest {
protected:
    std::unique_ptr<TPulsivoProcess> StartOnDisplay() {
        return std::make_unique<TPulsivoProcess>(
            Home_.Path(), std::vector<std::string>{"--tray"},
            std::vector<std::string>{"DISPLAY=" + Display_.Name(), "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                                     "GTK_THEME=Adwaita", "LSAN_OPTIONS=suppressions=" PV_GTK_LSAN_SUPPRESSIONS});
    }
    // Clicks the panel menu's item with this label; false when there is none.
    bool ClickPanelMenu(const std::string& item, const std::string& label) {
        for (const sni::test::TMenuRow& row : MenuRows(Bus_.get(), item))
            if (row.Label == label) {
                Call(Bus_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", row.Id, "clicked", g_variant_new_int32(0), 0u));
                return true;
            }
        return false;
    }
    std::vector<std::string> PanelMenuLabels(const std::string& item) {
        std::vector<std::string> labels;
        for (const sni::test::TMenuRow& row : MenuRows(Bus_.get(), item)) labels.push_back(row.Label);
        return labels;
    }

    TVirtualDisplay Display_{151, 159};
};

TEST_F(SettingsWindowE2eTest, OpenedFromThePanelItAppliesChoicesSwitchesLanguageAndExits) {
    ASSERT_FALSE(Display_.Name().empty()) << "no Xvfb";
    linuxnet::test::TVethPair pair("pvw0", {0x02, 0x50, 0x56, 0x00, 0x02, 0x01}, {0x02, 0x50, 0x56, 0x00, 0x02, 0x02});
    if (const std::string why = pair.Create(); !why.empty()) GTEST_SKIP() << why;
    const std::string key = KeyOfInterface(pair.Near());
    ASSERT_FALSE(key.empty());
    auto pulsivo = StartOnDisplay();
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo->StandardError();
    const std::string all = ItemOf(kAllKey);
    EXPECT_TRUE(ItemOf(key).empty()) << "an interface shows no icon of its own by default";

    // GTK comes with the window's first show, not before.
    const auto mapped = [&](const std::string& library) {
        std::ifstream maps("/proc/" + std::to_string(pulsivo->Pid()) + "/maps");
        const std::string text{std::istreambuf_iterator<char>(maps), {}};
        return text.find(library) != std::string::npos;
    };
    EXPECT_FALSE(mapped("libgtk-3.so"));
    EXPECT_FALSE(mapped("pulsivo-settings-gtk.so"));

    // The panel menu's Settings opens the window.
    ASSERT_TRUE(ClickPanelMenu(all, "Settings"));
    std::string window = Display_.WaitForWindow("Settings");
    ASSERT_FALSE(window.empty()) << pulsivo->StandardError();
    EXPECT_TRUE(mapped("libgtk-3.so"));
    EXPECT_TRUE(mapped("pulsivo-settings-gtk.so"));

    // The new interface (the last of the list), its own icon switched on, Enter: the item comes.
    ASSERT_TRUE(Display_.Keys(window, {"End", "Tab", "space", "Return"}));
    EXPECT_TRUE(RunUntil([&] { return !ItemOf(key).empty(); }, 5000)) << pulsivo->StandardError();
    EXPECT_TRUE(RunUntil([&] { return !Display_.WindowShown("Settings"); }, 5000)) << "OK closes the window";

    // A second start shows the first one's window.
    auto second = Start();
    EXPECT_EQ(second->WaitForExit(10000), std::optional<int>(0)) << second->StandardError();
    window = Display_.WaitForWindow("Settings");
    ASSERT_FALSE(window.empty()) << pulsivo->StandardError();

    // The window's menu bar: the language after English; the panel's menu and tips follow.
    const std::pair<std::string, std::string> tipBefore = Tip(Bus_.get(), all);
    ASSERT_TRUE(Display_.Keys(window, {"F10", "Right", "Down", "Down", "Return"}));
    EXPECT_TRUE(RunUntil(
        [&] {
            const std::vector<std::string> labels = PanelMenuLabels(all);
            return !labels.empty() && labels.back() != "Exit";
        },
        5000))
        << "the panel menu's last item is still Exit";
    EXPECT_TRUE(RunUntil([&] { return Tip(Bus_.get(), all).first != tipBefore.first; }, 5000))
        << "the tip's title is still " << tipBefore.first;
    window = Display_.WaitForWindow(".+");  // the caption is in the new language
    ASSERT_FALSE(window.empty());

    // Exit from the window's menu bar (the options menu's last item): status 0, both files written.
    std::filesystem::remove(SettingsFolder(Home_.Path()) / "PvoOpts.ini");
    std::filesystem::remove(SettingsFolder(Home_.Path()) / "PvoIntfs.ini");
    ASSERT_TRUE(Display_.Keys(window, {"F10", "Up", "Return"}));
    EXPECT_EQ(pulsivo->WaitForExit(10000), std::optional<int>(0)) << pulsivo->StandardError();
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder(Home_.Path()) / "PvoOpts.ini"));
    EXPECT_TRUE(std::filesystem::exists(SettingsFolder(Home_.Path()) / "PvoIntfs.ini"));
    pair.Remove();
}

}  // namespace
}  // namespace pv::linuxapp::test

namespace pv::linuxapp::test {
namespace {

// Without a display the window cannot be made: each show says so once, as a notification, and the
// program goes on in the panel.
TEST_F(SettingsWindowE2eTest, WithoutADisplayEachShowSaysWhyOnceAndTheProgramGoesOn) {
    linuxsys::test::TFakeNotificationServer notifications;
    ASSERT_TRUE(RunUntil([&] { return notifications.OwnsName(); }, 5000));
    TPulsivoProcess pulsivo(Home_.Path(), {"--tray"},
                            {"DISPLAY=", "WAYLAND_DISPLAY=", "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                             "LSAN_OPTIONS=suppressions=" PV_GTK_LSAN_SUPPRESSIONS});
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo.StandardError();
    const std::string all = ItemOf(kAllKey);
    for (std::size_t shows = 1; shows <= 2; ++shows) {
        ASSERT_TRUE(ClickPanelMenu(all, "Settings"));
        EXPECT_TRUE(RunUntil([&] { return notifications.Notifications().size() >= shows; }, 5000))
            << pulsivo.StandardError();
        RunFor(500);
        const std::vector<linuxsys::test::TNotifyCall> said = notifications.Notifications();
        ASSERT_EQ(said.size(), shows) << "one message per show";
        EXPECT_NE((said.back().Summary + said.back().Body).find("display"), std::string::npos)
            << said.back().Summary << ": " << said.back().Body;
    }
    EXPECT_TRUE(pulsivo.Running());
    EXPECT_FALSE(ItemOf(kAllKey).empty()) << "the icon stays";
    pulsivo.SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo.WaitForExit(10000), std::optional<int>(0)) << pulsivo.StandardError();
}

}  // namespace
}  // namespace pv::linuxapp::test

namespace pv::linuxapp::test {
namespace {

// The window follows the desktop's colour scheme while it is open: dark when the portal says the
// desktop prefers dark, the theme's own look (Adwaita: light; no GTK_THEME) when it prefers light
// or has no preference.
TEST_F(SettingsWindowE2eTest, TheWindowFollowsTheDesktopsColourSchemeLive) {
    ASSERT_FALSE(Display_.Name().empty()) << "no Xvfb";
    linuxsys::test::TFakePortal portal(linuxsys::test::TReadForm::Variant, linuxsys::kColorSchemePreferLight);
    ASSERT_TRUE(RunUntil([&] { return portal.OwnsName(); }, 5000));
    TPulsivoProcess pulsivo(Home_.Path(), {"--tray"},
                            {"DISPLAY=" + Display_.Name(), "GDK_BACKEND=x11", "NO_AT_BRIDGE=1", "GTK_THEME=",
                             "LSAN_OPTIONS=suppressions=" PV_GTK_LSAN_SUPPRESSIONS});
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo.StandardError();
    ASSERT_TRUE(ClickPanelMenu(ItemOf(kAllKey), "Settings"));
    const std::string window = Display_.WaitForWindow("Settings");
    ASSERT_FALSE(window.empty()) << pulsivo.StandardError();
    // The window's mean brightness, 0 (black) to 1 (white); -1 when it cannot be taken.
    const std::string shot = (Home_.Path() / "window.png").string();
    const auto brightness = [&] {
        if (!Display_.Run({"import", "-window", window, shot})) return -1.0;
        const auto mean = Display_.Run({"convert", shot, "-format", "%[fx:mean]", "info:"});
        return mean ? std::stod(*mean) : -1.0;
    };
    EXPECT_TRUE(RunUntil([&] { return brightness() > 0.6; }, 5000)) << brightness();
    // Dark only while the desktop prefers dark: "no preference" is the theme's own (light) look.
    for (const std::uint32_t scheme : {linuxsys::kColorSchemePreferDark, 0u, linuxsys::kColorSchemePreferDark,
                                       linuxsys::kColorSchemePreferLight}) {
        portal.Switch(scheme);
        if (scheme == linuxsys::kColorSchemePreferDark) {
            EXPECT_TRUE(RunUntil([&] { return brightness() >= 0 && brightness() < 0.4; }, 5000)) << brightness();
        } else {
            EXPECT_TRUE(RunUntil([&] { return brightness() > 0.6; }, 5000)) << scheme << ": " << brightness();
        }
    }
    pulsivo.SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo.WaitForExit(10000), std::optional<int>(0)) << pulsivo.StandardError();
}

}  // namespace
}  // namespace pv::linuxapp::test
