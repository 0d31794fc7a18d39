// The log-on start value.
#include <gtest/gtest.h>

#include "fakes/fake_autostart.h"
#include "fakes/fake_platform.h"
#include "settings/autostart.h"

namespace pv {
namespace {

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetFakes();
        fake::ResetAutostartFakes();
        fake::Application().exePath = u"C:\\Program Files\\Pulsivo\\Pulsivo.exe";
    }
    std::map<std::u16string, std::u16string>& Run() { return fake::UserKeys().keys[kRunKeyPath]; }
};

TEST_F(AutostartTest, WritesTheQuotedPathWithTheTraySwitchAndCreatesAMissingKey) {
    EXPECT_FALSE(IsAutostartSet());
    EXPECT_EQ(fake::UserKeys().keys.count(kRunKeyPath), 0u) << "asking creates nothing";
    SetAutostart(true);
    EXPECT_TRUE(IsAutostartSet());
    EXPECT_EQ(Run()[kRunValueName], u"\"C:\\Program Files\\Pulsivo\\Pulsivo.exe\" /tray");
    EXPECT_TRUE(fake::UserKeys().open.empty()) << "every key is closed";
}

TEST_F(AutostartTest, SwitchingOffRemovesAndOnRewritesAnOldPath) {
    Run()[kRunValueName] = u"\"D:\\Old\\Pulsivo.exe\" /tray";
    Run()[u"Other"] = u"other.exe";
    EXPECT_TRUE(IsAutostartSet());
    SetAutostart(false);
    EXPECT_FALSE(IsAutostartSet());
    EXPECT_EQ(Run().count(u"Other"), 1u) << "other programs' values stay";
    SetAutostart(true);
    EXPECT_EQ(Run()[kRunValueName], u"\"C:\\Program Files\\Pulsivo\\Pulsivo.exe\" /tray");
}

TEST_F(AutostartTest, RegistryFailuresAreSilent) {
    fake::UserKeys().failOpen = true;
    EXPECT_FALSE(IsAutostartSet());
    SetAutostart(true);
    EXPECT_TRUE(fake::UserKeys().keys.empty());
    fake::UserKeys().failOpen = false;
    fake::UserKeys().failWrite = true;
    Run()[kRunValueName] = u"old";
    SetAutostart(true);  // deleted, then the write fails: as far as it got
    EXPECT_FALSE(IsAutostartSet());
    EXPECT_TRUE(fake::UserKeys().open.empty());
}

// A system that keeps the log-on start as an entry of its own: the switch goes to that entry, and
// the Run key is neither read nor written.
TEST_F(AutostartTest, ASystemWithAnEntryOfItsOwnKeepsTheStartThereAndLeavesTheRunKeyAlone) {
    fake::UserKeys().elsewhere = true;
    Run()[kRunValueName] = u"\"D:\\Old\\Pulsivo.exe\" /tray";  // a value that must not count
    EXPECT_FALSE(IsAutostartSet());
    SetAutostart(true);
    EXPECT_TRUE(IsAutostartSet());
    SetAutostart(false);
    EXPECT_FALSE(IsAutostartSet());
    EXPECT_EQ(fake::UserKeys().entryWrites, 2);
    EXPECT_EQ(Run()[kRunValueName], u"\"D:\\Old\\Pulsivo.exe\" /tray");
    EXPECT_EQ(fake::UserKeys().next, RegKeyHandle{0x300}) << "no key was opened";
    fake::UserKeys().failWrite = true;
    SetAutostart(true);  // silent, as with the registry
    EXPECT_FALSE(IsAutostartSet());
}

}  // namespace
}  // namespace pv
