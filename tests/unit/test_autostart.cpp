// The log-on start value and the link rules.
#include <gtest/gtest.h>

#include "fakes/fake_autostart.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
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

TEST(LinkRules, VerbAndFileOfTheShellRequest) {
    struct Case {
        std::u16string url, verb, file;
    };
    const Case cases[] = {
        {u"www.example.com", u"open", u"http://www.example.com"},
        {u"https://www.example.com/a", u"open", u"https://www.example.com/a"},
        {u"mailto:me@example.com", u"open", u"mailto:me@example.com"},
        {u"FILE://C:/readme.txt", u"", u"FILE://C:/readme.txt"},
        {u"file:///C:/x", u"", u"file:///C:/x"},
        {u"MAILTO:me@example.com", u"open", u"http://MAILTO:me@example.com"},
        {u"ftp://host", u"open", u"ftp://host"},
    };
    for (const Case& c : cases) {
        const TLinkRequest r = LinkRequestFor(c.url);
        EXPECT_EQ(r.Verb, c.verb) << c.url.size();
        EXPECT_EQ(r.File, c.file);
    }
}

TEST(LinkRules, OpenLinkMakesOneShellRequestOnItsOwnThread) {
    fake::ResetFakes();
    fake::ResetAutostartFakes();
    fake::ResetShellFake();
    OpenLink(u"www.example.com");
    EXPECT_EQ(fake::Workers().started, 1);
    ASSERT_EQ(fake::ShellRequests().requests.size(), 1u);
    const TShellRequest& r = fake::ShellRequests().requests[0];
    EXPECT_EQ(r.Owner, 0u);
    EXPECT_EQ(r.Verb, u"open");
    EXPECT_EQ(r.File, u"http://www.example.com");
    EXPECT_EQ(r.Parameters, u"");
    EXPECT_EQ(r.Show, sw::kShow);
}

}  // namespace
}  // namespace pv
