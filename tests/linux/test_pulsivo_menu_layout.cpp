// The real pulsivo's panel menus as a host reads them (GetLayout, the whole tree): their items,
// labels and types in the language the options file names before the start, and an adapter's
// status and properties opening its connection in NetworkManager's editor.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linux/bus_daemon.h"
#include "linux/bus_test_support.h"
#include "linux/fake_network_manager.h"
#include "linux/fake_watcher.h"
#include "linux/expected_menus.h"
#include "linux/menu_layout_reader.h"
#include "linux/pulsivo_process.h"
#include "linux/veth_pair.h"
#include "platform/iphlpapi.h"
#include "platform/utf.h"

namespace pv::linuxapp::test {
namespace {

using sni::test::ItemProperty;
using sni::test::NameHasOwner;
using sni::test::RunUntil;


// The all-interfaces icon's menu in one language, as RenderMenuLayout renders it (the tip's amounts
// and the machine's interfaces reduced to their form).
struct TLanguageCase {
    const char* OptionsLanguage;  // CurLang of the options file; null: no options file at all
    std::vector<std::string> Rows;
};

void PrintTo(const TLanguageCase& c, std::ostream* out) {
    *out << (c.OptionsLanguage != nullptr ? c.OptionsLanguage : "(no options file)");
}

class PulsivoMenuLayout : public testing::TestWithParam<TLanguageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Bus_) << "no session bus (run under dbus-run-session)";
        std::filesystem::create_directories(SettingsFolder(Home_.Path()));
    }
    std::string ItemOf(const std::string& key) {
        for (const std::string& name : Watcher_.Services()) {
            if (!NameHasOwner(Bus_.get(), name)) continue;
            const glib::TVariant id = ItemProperty(Bus_.get(), name, "Id");
            if (!id.Empty() && std::string(g_variant_get_string(id.Get(), nullptr)).find(key) != std::string::npos)
                return name;
        }
        return {};
    }

    glib::TConnection Bus_ = sni::test::Connect();
    TScratchFolder Home_;
    sni::test::TFakeWatcher Watcher_;
};

TEST_P(PulsivoMenuLayout, TheMenuIsTheProgramsInTheLanguageOfTheOptions) {
    const TLanguageCase& c = GetParam();
    if (c.OptionsLanguage != nullptr)
        std::ofstream(SettingsFolder(Home_.Path()) / "PvoOpts.ini") << "[Options]\nCurLang=" << c.OptionsLanguage << "\n";
    TPulsivoProcess pulsivo(Home_.Path(), {"--tray"});
    ASSERT_TRUE(RunUntil([&] { return !ItemOf(kAllKey).empty(); }, kStartTimeoutMs)) << pulsivo.StandardError();
    const std::string item = ItemOf(kAllKey);
    const TMenuLayout layout = ReadMenuLayout(Bus_.get(), item);
    ASSERT_TRUE(layout.Read) << layout.Error;
    EXPECT_EQ(RenderMenuLayout(layout.Root, kInterfaceMenus), c.Rows);
    // The tip's lines are the tip's: its title, its lines, in the same language.
    const glib::TVariant tip = ItemProperty(Bus_.get(), item, "ToolTip");
    ASSERT_FALSE(tip.Empty());
    const gchar* title = nullptr;
    g_variant_get(tip.Get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
    ASSERT_FALSE(layout.Root.Children.empty());
    EXPECT_EQ(layout.Root.Children.front().Label, title);
    pulsivo.SendSignal(SIGTERM);
    EXPECT_EQ(pulsivo.WaitForExit(10000), std::optional<int>(0)) << pulsivo.StandardError();
}

INSTANTIATE_TEST_SUITE_P(Languages, PulsivoMenuLayout,
                         testing::Values(TLanguageCase{nullptr, kEnglishRows}, TLanguageCase{"English", kEnglishRows},
                                         TLanguageCase{"German", kGermanRows},
                                         TLanguageCase{"german", kGermanRows}),  // names match in any case
                         [](const testing::TestParamInfo<TLanguageCase>& info) {
                             const std::string name = info.param.OptionsLanguage ? info.param.OptionsLanguage : "none";
                             return name + "_" + std::to_string(info.index);
                         });

// The interface table's key of an interface by name, in the settings file's form.
std::string KeyOfInterface(const std::string& name) {
    auto library = IpHelper().Load();
    RawIfTable* table = nullptr;
    if (library->GetIfTable2(table) != 0) return {};
    std::string key;
    for (std::uint32_t i = 0; i < library->RowCount(table); ++i) {
        TMibIfRow2 row;
        library->ReadRow(table, i, row);
        if (Utf16ToUtf8(std::u16string(row.Alias.data())) == name) key = Utf16ToUtf8(GuidToString(row.InterfaceGuid));
    }
    library->FreeMibTable(table);
    return key;
}

// An adapter's own icon: its menu leads with its tip and its status (the left click's action), and
// on a desktop whose tool is NetworkManager's editor its status and properties open the connection
// NetworkManager (a fake one, on the test's stand-in system bus) has active on it.
TEST_F(PulsivoMenuLayout, AnAdaptersStatusAndPropertiesOpenItsConnectionInTheEditor) {
    constexpr char kUuid[] = "6f1c2d3e-4a5b-4c6d-8e7f-90a1b2c3d4e5";
    struct Case {
        const char* Language;
        std::string Status;
        std::string Properties;
    };
    const Case cases[] = {{"English", "Status", "Properties"}, {"German", "Status", "Eigenschaften"}};
    linuxnet::test::TVethPair pair("pvm", {0x02, 0x50, 0x56, 0x00, 0x02, 0x01}, {0x02, 0x50, 0x56, 0x00, 0x02, 0x02});
    if (const std::string why = pair.Create(); !why.empty()) GTEST_SKIP() << why;
    const std::string key = KeyOfInterface(pair.Near());
    ASSERT_FALSE(key.empty());
    TBusDaemon systemBus;
    linuxnet::test::TFakeNetworkManager networkManager(systemBus);
    linuxnet::test::TFakeDevice device;
    device.Interface = pair.Near();
    networkManager.AddDevice(device, {kUuid, {}});
    ASSERT_TRUE(networkManager.Start());
    MakeRecordingProgram(Home_.Path(), "nm-connection-editor");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Language);
        std::filesystem::remove(Home_.Path() / "nm-connection-editor.calls");
        std::ofstream(SettingsFolder(Home_.Path()) / "PvoOpts.ini") << "[Options]\nCurLang=" << c.Language << "\n";
        std::ofstream(SettingsFolder(Home_.Path()) / "PvoIntfs.ini")
            << "[" << key << "]\nOwnIcon=1\nInetIcon=0\nIconSet=Default1\n";
        TPulsivoProcess pulsivo(Home_.Path(), {"--tray"}, {"DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.Address()});
        ASSERT_TRUE(RunUntil([&] { return !ItemOf(key).empty(); }, kStartTimeoutMs)) << pulsivo.StandardError();
        const std::string item = ItemOf(key);
        const TMenuLayout layout = ReadMenuLayout(Bus_.get(), item);
        ASSERT_TRUE(layout.Read) << layout.Error;
        const std::vector<std::string> rows = RenderMenuLayout(layout.Root, kInterfaceMenus);
        // The tip's lines (the interface's name first), then the status, the left click's action.
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(rows[0], "(-) " + pair.Near());
        const auto separator = std::find(rows.begin(), rows.end(), "---");
        ASSERT_NE(separator, rows.end());
        const std::vector<std::string> commands(separator, rows.end());
        const std::vector<std::string> expected = c.Language == std::string("German")
            ? std::vector<std::string>{"---", "( ) Status", "( ) Eigenschaften", "---", "( ) Netzwerkverbindungen",
                                       "( ) Netzwerk- und Freigabecenter", "( ) Firewall", "---",
                                       "( ) Einstellungen", "( ) Beenden"}
            : std::vector<std::string>{"---", "( ) Status", "( ) Properties", "---", "( ) Network Connections",
                                       "( ) Network and Sharing Center", "( ) Firewall", "---", "( ) Settings",
                                       "( ) Exit"};
        EXPECT_EQ(commands, expected);
        for (auto line = rows.begin(); line != separator; ++line) EXPECT_EQ(line->rfind("(-) ", 0), 0u) << *line;

        for (const std::string& label : {c.Status, c.Properties}) {
            const auto chosen = std::find_if(layout.Root.Children.begin(), layout.Root.Children.end(),
                                             [&](const TMenuNode& n) { return n.Label == label; });
            ASSERT_NE(chosen, layout.Root.Children.end()) << label;
            sni::test::Call(Bus_.get(), item, "/MenuBar", "com.canonical.dbusmenu", "Event",
                            g_variant_new("(isvu)", chosen->Id, "clicked", g_variant_new_int32(0), 0u));
        }
        // Each click asks the fake while the test runs its main context.
        EXPECT_TRUE(RunUntil([&] { return RecordedCalls(Home_.Path(), "nm-connection-editor").size() >= 2; }, 10000));
        EXPECT_EQ(RecordedCalls(Home_.Path(), "nm-connection-editor"),
                  (std::vector<std::string>(2, std::string("--edit ") + kUuid)));
        pulsivo.SendSignal(SIGTERM);
        EXPECT_EQ(pulsivo.WaitForExit(10000), std::optional<int>(0)) << pulsivo.StandardError();
    }
}

}  // namespace
}  // namespace pv::linuxapp::test
