#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "environment_scope.h"
#include "platform/linux/autostart_entry.h"
#include "platform/user_registry.h"

namespace pv {
namespace {

// No registry on Linux: nothing opens, and every call on the "none" key fails without harm (the
// log-on start is a desktop entry instead).
TEST(LinuxUserRegistry, EveryCallFailsCleanly) {
    IUserRegistry& reg = UserRegistry();
    for (const bool create : {false, true}) {
        EXPECT_EQ(reg.OpenKey(u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", create), 0u);
    }
    EXPECT_FALSE(reg.ValueExists(0, u"Pulsivo"));
    EXPECT_FALSE(reg.WriteString(0, u"Pulsivo", u"/usr/bin/pulsivo --tray"));
    EXPECT_FALSE(reg.ValueExists(0, u"Pulsivo"));
    EXPECT_FALSE(reg.DeleteValue(0, u"Pulsivo"));
    reg.CloseKey(0);
}

}  // namespace
}  // namespace pv

namespace pv::linuxsys {
namespace {

// Exec arguments quoted as desktop entries are read back, then escaped as a string value.
TEST(AutostartEntry, ExecArgumentsAreQuotedAsDesktopEntriesAsk) {
    struct Case {
        const char* Argument;
        const char* Written;
    };
    const Case cases[] = {
        {"/usr/bin/pulsivo", "/usr/bin/pulsivo"},
        {"/opt/My Tools/pulsivo", "\"/opt/My Tools/pulsivo\""},
        {"/opt/100%/pulsivo", "/opt/100%%/pulsivo"},
        {"/opt/a b%c/pulsivo", "\"/opt/a b%%c/pulsivo\""},
        {"/opt/$HOME/pulsivo", "\"/opt/\\\\$HOME/pulsivo\""},
        {"/opt/q\"uote/p", "\"/opt/q\\\\\"uote/p\""},
        {"/opt/back\\slash/p", "\"/opt/back\\\\\\\\slash/p\""},
        {"/opt/tick`/p", "\"/opt/tick\\\\`/p\""},
        {"/opt/semi;colon/p", "\"/opt/semi;colon/p\""},
        {"/opt/new\nline/p", "\"/opt/new\\nline/p\""},
        {"/opt/ümlaut/p", "/opt/ümlaut/p"},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.Argument), c.Written) << c.Argument;
    const std::string entry = AutostartEntry("/opt/My Tools/pulsivo");
    EXPECT_NE(entry.find("\nExec=\"/opt/My Tools/pulsivo\" --tray\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    EXPECT_NE(entry.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
}

class LogonStartTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pulsivo-autostart-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Home_ = pattern;
        Environment_.Set("XDG_CONFIG_HOME", (Home_ / "config").c_str());
    }
    void TearDown() override { std::filesystem::remove_all(Home_); }
    std::filesystem::path Entry() const { return Home_ / "config" / "autostart" / "pulsivo.desktop"; }
    std::filesystem::path Home_;
    pv::test::TEnvironmentScope Environment_;
};

// The switch writes the entry whole (folders made as needed, nothing else left in the folder) and
// takes it away; an entry that another program changed counts as there.
TEST_F(LogonStartTest, TheSwitchWritesAndRemovesTheAutostartEntry) {
    IUserRegistry& reg = UserRegistry();
    ASSERT_TRUE(reg.KeepsLogonStartElsewhere());
    EXPECT_FALSE(reg.LogonStartExists());
    ASSERT_TRUE(reg.SetLogonStart(true));
    EXPECT_TRUE(reg.LogonStartExists());
    std::ifstream in(Entry());
    std::stringstream text;
    text << in.rdbuf();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_NE(text.str().find("\nExec=" + DesktopExecArgument(self) + " --tray\n"), std::string::npos) << text.str();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Entry().parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file stays";
    std::ofstream(Entry()) << "[Desktop Entry]\nExec=other\n";
    EXPECT_TRUE(reg.LogonStartExists());
    ASSERT_TRUE(reg.SetLogonStart(false));
    EXPECT_FALSE(std::filesystem::exists(Entry()));
    EXPECT_TRUE(reg.SetLogonStart(false)) << "nothing to remove is no failure";
}

}  // namespace
}  // namespace pv::linuxsys
