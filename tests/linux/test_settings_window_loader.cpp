// The settings window's module: where it is looked for (absolute paths only), and what a missing or
// broken module gives instead of a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linuxapp/settings_window_loader.h"

namespace pv::linuxapp {
namespace {

class TIdleHost : public linuxwindow::ISettingsWindowHost {
public:
    void ControlClicked(TControlId) override {}
    void ComboSelect(TControlId, int) override {}
    void LabelHover(TControlId, bool) override {}
    void MenuItemClicked(TMenuItem&) override {}
    void CloseClicked() override {}
    std::vector<linuxwindow::TPreviewPicture> IconSetPreview(int, int, int, int) override { return {}; }
};

// Each program folder gives two candidates in order: the module beside the program, then
// lib/pulsivo under the program folder's parent. A trailing slash gives the same two paths, and a
// folder name with a space is kept as it is. A relative or empty folder gives no candidates at
// all.
TEST(SettingsWindowLoaderTest, TheModuleIsLookedForBesideTheProgramThenInTheInstalledLibraryFolder) {
    struct TCase {
        std::string ExeDir;
        std::vector<std::string> Paths;
    };
    const TCase cases[] = {
        {"/usr/bin", {"/usr/bin/pulsivo-settings-gtk.so", "/usr/lib/pulsivo/pulsivo-settings-gtk.so"}},
        {"/opt/p q/bin/", {"/opt/p q/bin/pulsivo-settings-gtk.so", "/opt/p q/lib/pulsivo/pulsivo-settings-gtk.so"}},
        {"bin", {}},  // never a path the loader would search or the working folder decides
        {"", {}},
    };
    // The program folder is streamed with each failure so the case that broke can be seen.
    for (const TCase& c : cases) EXPECT_EQ(SettingsModulePaths(c.ExeDir), c.Paths) << c.ExeDir;
}

class SettingsWindowLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. On
        // failure it returns null, and ASSERT_NE ends SetUp before Dir_ is set.
        char pattern[] = "/tmp/pv-loader-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Dir_ = pattern;
    }
    // remove_all takes the folder along with every file that Write put in it.
    void TearDown() override { std::filesystem::remove_all(Dir_); }
    std::string Write(const std::string& name, const std::string& content) {
        const std::filesystem::path path = Dir_ / name;
        std::ofstream(path) << content;
        return path.string();
    }
    std::filesystem::path Dir_;
    TIdleHost Host_;
};

TEST_F(SettingsWindowLoadTest, AMissingOrBrokenModuleGivesAReasonAndNoWindow) {
    // Only a path is made here; no file is ever written at it, so it stays missing.
    const std::string missing = (Dir_ / "pulsivo-settings-gtk.so").string();
    const std::string broken = Write("broken.so", "not a shared object");
    struct TCase {
        std::vector<std::string> Paths;
        std::string Reason;
    };
    // A missing absolute path is named in the reason. An empty list, or one holding only a bare
    // name, gives the plain "is missing." with no list. When a missing path comes before a broken
    // file, the broken file's reason wins.
    const TCase cases[] = {
        {{missing}, "is missing (looked for " + missing + ")"},
        {{}, "is missing."},
        {{"pulsivo-settings-gtk.so"}, "is missing."},  // a bare name is never opened
        {{broken}, "broken.so cannot be loaded"},
        {{missing, broken}, "broken.so cannot be loaded"},
    };
    for (const TCase& c : cases) {
        const TLoadedSettingsWindow loaded = LoadSettingsWindow(c.Paths, Host_);
        EXPECT_EQ(loaded.Window, nullptr);
        // Only a part of the error is matched, so the wording around it can change without
        // breaking the test.
        EXPECT_NE(loaded.Error.find(c.Reason), std::string::npos) << loaded.Error;
    }
}

TEST_F(SettingsWindowLoadTest, TheFirstModuleThatExistsMakesTheWindow) {
    const TLoadedSettingsWindow loaded =
        LoadSettingsWindow({(Dir_ / "absent.so").string(), PV_SETTINGS_MODULE}, Host_);
    // A failure whose error mentions a display skips the test instead of failing it, so the test
    // can run where no display is open.
    if (!loaded.Window && loaded.Error.find("display") != std::string::npos) GTEST_SKIP() << loaded.Error;
    ASSERT_NE(loaded.Window, nullptr) << loaded.Error;
    EXPECT_TRUE(loaded.Error.empty());
    // A newly made window starts out not minimized.
    EXPECT_FALSE(loaded.Window->Minimized());
}

}  // namespace
}  // namespace pv::linuxapp
