// The real pulsivo's panel menu as a host reads it (GetLayout, the whole tree): its items, labels
// and types in the language the options file names before the start.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "linux/bus_test_support.h"
#include "linux/fake_watcher.h"
#include "linux/expected_menus.h"
#include "linux/menu_layout_reader.h"
#include "linux/pulsivo_process.h"

namespace pv::linuxapp::test {
namespace {

using sni::test::ItemProperty;
using sni::test::NameHasOwner;
using sni::test::RunUntil;

constexpr int kStartTimeoutMs = 20000;
constexpr char kAllKey[] = "{PULSIVO-ALL}";

// The all-interfaces icon's menu in one language, as ReadMenuLayout renders it (the tip's amounts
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
    EXPECT_EQ(RenderMenuLayout(layout.Root, MachineInterfaceNames()), c.Rows);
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

}  // namespace
}  // namespace pv::linuxapp::test
