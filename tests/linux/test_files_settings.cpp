// The units' safe save and data folder on this backend: what a user's settings folder holds after
// the program saved into it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/data_folder.h"
#include "base/safe_save.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "temp_tree.h"

namespace pv::linuxsys {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

// Points XDG_CONFIG_HOME at a folder of the test's own for the test's length.
class SettingsFolderTest : public ::testing::Test {
protected:
    // Tests the settings folder and the safe save on this backend, with XDG_CONFIG_HOME pointing
    // into a temporary tree. SetUp saves the variable's old value before setting it, and TearDown
    // restores or unsets it, so other tests see the environment as it was. The tests check three
    // things. The folder is named from the variable and created with mode 0700. Two saves leave
    // only the settings file, holding the second content. Saving into a missing folder throws an
    // EFileError naming the file and does not create the folder.
    void SetUp() override {
        if (const char* old = std::getenv(kVariable)) Saved_ = old;
        ::setenv(kVariable, Tree_.Path("home/.config").c_str(), 1);
    }
    void TearDown() override {
        if (Saved_) {
            ::setenv(kVariable, Saved_->c_str(), 1);
        } else {
            ::unsetenv(kVariable);
        }
    }

    static constexpr char kVariable[] = "XDG_CONFIG_HOME";
    TTempTree Tree_;
    std::optional<std::string> Saved_;
};

TEST_F(SettingsFolderTest, TheDataFolderIsMadeWithItsParents) {
    EXPECT_EQ(App().UserSettingsFolder(), Utf8ToUtf16(Tree_.Path("home/.config/pulsivo")));
    // kCsidlLocalAppData maps to the configuration root, and the next value up maps to nothing.
    EXPECT_EQ(Files().SpecialFolderPath(kCsidlLocalAppData), Utf8ToUtf16(Tree_.Path("home/.config")));
    EXPECT_TRUE(Files().SpecialFolderPath(kCsidlLocalAppData + 1).empty());

    // GetDataFolder is the call after which the folder must exist with mode 0700.
    const std::u16string folder = GetDataFolder();
    EXPECT_EQ(folder, Utf8ToUtf16(Tree_.Path("home/.config/pulsivo")));
    EXPECT_TRUE(fs::is_directory(Tree_.Path("home/.config/pulsivo")));
    struct stat info {};
    ASSERT_EQ(::stat(Tree_.Path("home/.config/pulsivo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(SettingsFolderTest, SavingLeavesOnlyTheSettingsFile) {
    const std::u16string folder = GetDataFolder();
    const std::u16string path = folder + u"\\" + kOptsFileName;
    const std::string first = "\xEF\xBB\xBF[Options]\r\nA=1\r\n";
    const std::string second = "\xEF\xBB\xBF[Options]\r\nA=2\r\nB=Gr\xC3\xBC\xC3\x9F" "e\r\n";
    SaveFileSafely(path, first);
    SaveFileSafely(path, second);
    // Neither a temporary file nor a backup remains after the second save replaced the first.
    EXPECT_EQ(Tree_.Names("home/.config/pulsivo"), std::vector<std::string>{"PvoOpts.ini"});
    EXPECT_EQ(Tree_.ReadFile("home/.config/pulsivo/PvoOpts.ini"), second);
}

TEST_F(SettingsFolderTest, SavingIntoAFolderThatIsNotThereSaysSo) {
    const std::u16string path = Tree_.ProgramPath("missing/PvoOpts.ini");
    try {
        SaveFileSafely(path, "x");
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("PvoOpts.ini"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(Tree_.Path("missing")));
}

}  // namespace
}  // namespace pv::linuxsys
