#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/linux/shell.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "environment_scope.h"

namespace pv {
namespace {

using linuxsys::TNetworkTool;

const TNetworkTool kGnome{{"gnome-control-center", "network"}, "gnome-control-center"};
const TNetworkTool kKde{{"systemsettings", "kcm_networkmanagement"}, "systemsettings"};
const TNetworkTool kCinnamon{{"cinnamon-settings", "network"}, "cinnamon-control-center"};
const TNetworkTool kOther{{"nm-connection-editor"}, "network-manager-gnome"};

TEST(LinuxShell, NetworkToolOfTheRunningDesktop) {
    struct Case {
        const char* Desktops;
        const TNetworkTool& Tool;
    };
    const Case cases[] = {
        {"GNOME", kGnome},
        {"ubuntu:GNOME", kGnome},
        {"Unity", kGnome},
        {"Budgie:GNOME", kGnome},
        {"gnome", kGnome},
        {"KDE", kKde},
        {"sway:KDE", kKde},
        {"X-Cinnamon", kCinnamon},
        {"Cinnamon", kCinnamon},
        {"XFCE", kOther},
        {"MATE", kOther},
        {"", kOther},
        {":::", kOther},
        {"GNOME-Classic:GNOME", kGnome},  // a name that only starts like a known one does not match
        {"KDEX", kOther},
        {"KDE:GNOME", kKde},  // the first known name wins
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::NetworkToolFor(c.Desktops), c.Tool) << c.Desktops;
}

TEST(LinuxShell, WebAndMailLinks) {
    struct Case {
        std::u16string File;
        bool Link;
    };
    const Case cases[] = {
        {u"http://example.org/", true},
        {u"HTTPS://example.org/", true},
        {u"MailTo:someone@example.org", true},
        {u"file:///etc/passwd", false},
        {u"ftp://example.org/", false},
        {u"http:/", false},
        {u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\{4D36E972-E325-11CE-BFC1-08002BE10318}", false},
        {u"C:\\Windows\\system32\\control.exe", false},
        {u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::IsWebOrMailLink(c.File), c.Link);
}

// A message box that records what it would show.
class TRecordingMessageBox : public IMessageBox {
public:
    int Show(WindowHandle, const std::u16string& text, const std::u16string& caption, std::uint32_t) override {
        Texts.push_back(caption + u": " + text);
        return 1;
    }
    std::vector<std::u16string> Texts;
};

// Execute with the launcher and link opener recording, in a folder of programs of its own that is
// all of PATH, on a desktop the test names.
class LinuxShellRequests : public testing::Test {
protected:
    void SetUp() override {
        Folder_ = g_dir_make_tmp("pulsivo-shell-XXXXXX", nullptr);
        ASSERT_NE(Folder_, nullptr);
        Environment_.Set("PATH", Folder_);
        linuxsys::SetLauncher([this](const std::vector<std::string>& argv) {
            Launched_.push_back(argv);
            return true;
        });
        linuxsys::SetUriOpener([this](const std::string& uri) {
            Opened_.push_back(uri);
            return true;
        });
        Service<IMessageBox>::Override(&Messages_);
    }
    void TearDown() override {
        Service<IMessageBox>::Override(nullptr);
        linuxsys::SetLauncher({});
        linuxsys::SetUriOpener({});
        if (Folder_ != nullptr) {
            for (const std::string& file : Files_) g_remove(file.c_str());
            g_rmdir(Folder_);
            g_free(Folder_);
        }
    }
    // An executable script in the test's folder; returns its path.
    std::string InstallProgram(const std::string& name, const std::string& script) {
        const std::string path = std::string(Folder_) + "/" + name;
        std::ofstream(path) << script;
        chmod(path.c_str(), 0755);
        Files_.push_back(path);
        return path;
    }
    static TShellRequest Request(std::u16string verb, std::u16string file, std::u16string parameters = {}) {
        return {0, std::move(verb), std::move(file), std::move(parameters), {}, sw::kShowNormal};
    }

    std::vector<std::vector<std::string>> Launched_;
    std::vector<std::string> Opened_;
    TRecordingMessageBox Messages_;
    gchar* Folder_ = nullptr;
    std::vector<std::string> Files_;
    test::TEnvironmentScope Environment_;
};

TEST_F(LinuxShellRequests, LinksOpenWithTheDefaultHandler) {
    Shell().Execute(Request(u"open", u"HTTP://www.example.org/Pulsivo?a=1&b=2"));
    Shell().Execute(Request(u"open", u"mailto:someone@example.org"));
    EXPECT_EQ(Opened_, (std::vector<std::string>{"http://www.example.org/Pulsivo?a=1&b=2", "mailto:someone@example.org"}));
    EXPECT_TRUE(Launched_.empty());
    EXPECT_TRUE(Messages_.Texts.empty());
}

TEST_F(LinuxShellRequests, LinkWithControlCharactersIsNotOpened) {
    Shell().Execute(Request(u"open", u"http://example.org/\nX-Injected: 1"));
    Shell().Execute(Request(u"open", u"https://example.org/\x1b]0;"));
    EXPECT_TRUE(Opened_.empty());
    EXPECT_TRUE(Launched_.empty());
}

// Every network shortcut of the program starts the desktop's tool, by its full path and
// argument vector; what the request names never reaches the command line.
TEST_F(LinuxShellRequests, NetworkShortcutsStartTheDesktopsTool) {
    const std::string tool = InstallProgram("gnome-control-center", "#!/bin/sh\nexit 0\n");
    Environment_.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const TShellRequest shortcuts[] = {
        Request({}, u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\{4D36E972-E325-11CE-BFC1-08002BE10318}"),
        Request(u"properties", u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\{4D36E972-E325-11CE-BFC1-08002BE10318}"),
        Request(u"open", u"\\control.exe", u"ncpa.cpl; rm -rf ~"),
        // The control panel as the program names it: by the system folder's path.
        Request(u"open", Shell().SystemFolder() + u"\\control.exe", u"ncpa.cpl"),
    };
    for (const TShellRequest& r : shortcuts) Shell().Execute(r);
    const std::vector<std::string> expected{tool, "network"};
    EXPECT_EQ(Launched_, (std::vector<std::vector<std::string>>(4, expected)));
    EXPECT_TRUE(Opened_.empty());
    EXPECT_TRUE(Messages_.Texts.empty());
}

TEST_F(LinuxShellRequests, OtherDesktopsGetTheConnectionEditor) {
    const std::string tool = InstallProgram("nm-connection-editor", "#!/bin/sh\nexit 0\n");
    Environment_.Set("XDG_CURRENT_DESKTOP", nullptr);
    Shell().Execute(Request({}, u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}"));
    Environment_.Set("XDG_CURRENT_DESKTOP", "XFCE");
    Shell().Execute(Request({}, u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}"));
    EXPECT_EQ(Launched_, (std::vector<std::vector<std::string>>(2, {tool})));
}

// A tool that is not installed: nothing starts, one message names the package that brings it.
TEST_F(LinuxShellRequests, MissingToolNamesItsPackage) {
    Environment_.Set("XDG_CURRENT_DESKTOP", "KDE");
    InstallProgram("gnome-control-center", "#!/bin/sh\nexit 0\n");  // another desktop's tool
    Shell().Execute(Request({}, u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}"));
    EXPECT_TRUE(Launched_.empty());
    ASSERT_EQ(Messages_.Texts.size(), 1u);
    EXPECT_NE(Messages_.Texts[0].find(u"systemsettings"), std::u16string::npos);
    EXPECT_NE(Messages_.Texts[0].find(u"package systemsettings"), std::u16string::npos);
}

// The default launcher really starts the program, each argument as one, without a shell.
TEST_F(LinuxShellRequests, DefaultLauncherStartsTheProgram) {
    const std::string tool =
        InstallProgram("cinnamon-settings", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$0.args\"\n");
    const std::string record = tool + ".args";
    Files_.push_back(record);
    Environment_.Set("XDG_CURRENT_DESKTOP", "X-Cinnamon");
    linuxsys::SetLauncher({});
    Shell().Execute(Request({}, u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}"));
    std::string written;
    for (int i = 0; i < 1000 && written.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(written, "[network]\n");
    EXPECT_TRUE(Messages_.Texts.empty());
}

// The program names the control panel by the system folder's path, and names nothing when it has
// none: there must be one.
TEST(LinuxShell, TheSystemFolderIsAnAbsolutePath) {
    const std::u16string folder = Shell().SystemFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), u'/');
}

}  // namespace
}  // namespace pv
