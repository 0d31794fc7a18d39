// The conversion between the program's paths and the system's, and the folders the desktop's
// conventions give.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "platform/application.h"
#include "platform/linux/application.h"
#include "platform/linux/native_path.h"
#include "platform/linux/xdg_folders.h"
#include "platform/utf.h"
#include "temp_tree.h"

namespace pv::linuxsys {
namespace {

// Tests the conversion between the program's UTF-16 paths, which may use backslashes, and native
// UTF-8 paths. NativePath and ProgramPath return no value when a path cannot be converted
// unchanged, and a round trip must give back the same text. TFakeSystem supplies environment
// variables and an account home through a TSystemView made of two callbacks, so SettingsFolder and
// DataFolder run against made-up settings instead of the process environment. The DataFolder cases
// use a real temporary tree, with Expand putting the tree's root into the XDG_DATA_DIRS values.
// The last tests check how command-line arguments become text and that the application names its
// own executable.
struct TToSystemCase {
    const char* Label;
    std::u16string Program;
    std::optional<std::string> System;
};

TEST(NativePath, ProgramToSystem) {
    // Invalid input yields nullopt rather than a path with a substitute, because such a path would
    // name another file.
    const TToSystemCase cases[] = {
        {"slashes stay", u"/home/ann/.config/pulsivo/PvoOpts.ini", "/home/ann/.config/pulsivo/PvoOpts.ini"},
        {"backslashes become slashes", u"/home/ann/.config\\pulsivo\\PvoOpts.ini",
         "/home/ann/.config/pulsivo/PvoOpts.ini"},
        {"a folder with a trailing backslash", u"/opt/pulsivo\\IconSets\\", "/opt/pulsivo/IconSets/"},
        {"spaces and accents", u"/tmp/Mes réglages/Grüße.ini", "/tmp/Mes r\xC3\xA9glages/Gr\xC3\xBC\xC3\x9F" "e.ini"},
        {"a pair of surrogates", u"/tmp/\U0001F310.ini", "/tmp/\xF0\x9F\x8C\x90.ini"},
        {"empty", u"", ""},
        {"a lone high surrogate at the end", std::u16string(u"/tmp/a") + char16_t(0xD83C), std::nullopt},
        {"a high surrogate before a plain letter", std::u16string(u"/tmp/") + char16_t(0xD83C) + u"x", std::nullopt},
        {"a lone low surrogate", std::u16string(u"/tmp/") + char16_t(0xDF10), std::nullopt},
        {"an embedded NUL", std::u16string(u"/tmp/a\0/etc/passwd", 18), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NativePath(c.Program), c.System) << c.Label;
}

struct TToProgramCase {
    const char* Label;
    std::string System;
    std::optional<std::u16string> Program;
};

TEST(NativePath, SystemToProgram) {
    // The reverse conversion refuses any byte sequence that is not strict UTF-8, and also a
    // backslash, which the program would read as a separator; the explicit length 8 again keeps
    // the text past the NUL.
    const TToProgramCase cases[] = {
        {"plain", "/usr/share/pulsivo/IconSets", u"/usr/share/pulsivo/IconSets"},
        {"accents", "/tmp/Gr\xC3\xBC\xC3\x9F" "e", u"/tmp/Grüße"},
        {"four-byte form", "/tmp/\xF0\x9F\x8C\x90", u"/tmp/\U0001F310"},
        {"empty", "", u""},
        {"a byte that is not UTF-8", "/tmp/\xFF.png", std::nullopt},
        {"a cut sequence", "/tmp/\xC3", std::nullopt},
        {"an overlong slash", "/tmp/\xC0\xAF" "etc", std::nullopt},
        {"an encoded surrogate", "/tmp/\xED\xA0\x80", std::nullopt},
        {"a backslash in a name", "/tmp/a\\b", std::nullopt},
        {"an embedded NUL", std::string("/tmp/a\0b", 8), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramPath(c.System), c.Program) << c.Label;
}

TEST(NativePath, EveryNameTheProgramCanTakeComesBackUnchanged) {
    // "/" is included so that a bare root also survives the round trip.
    for (const std::u16string name : {u"/a/b c", u"/Grüße/\U0001F310", u"/tmp/ümlaut/ß.ini", u"/"}) {
        const auto native = NativePath(name);
        ASSERT_TRUE(native.has_value());
        EXPECT_EQ(ProgramPath(*native), name);
    }
}

// An environment and account entry of the test's making.
class TFakeSystem {
public:
    TFakeSystem(std::map<std::string, std::string> variables, std::string accountHome = {})
        : Variables_(std::move(variables)), AccountHome_(std::move(accountHome)) {}
    // Both callbacks capture this, so the view must not outlive the TFakeSystem it came from.
    TSystemView View() const {
        return {[this](const char* name) -> const char* {
                    const auto it = Variables_.find(name);
                    // A missing variable reads as nullptr, as getenv reports it.
                    return it == Variables_.end() ? nullptr : it->second.c_str();
                },
                [this] { return AccountHome_; }};
    }

private:
    std::map<std::string, std::string> Variables_;
    std::string AccountHome_;
};

struct TConfigCase {
    const char* Label;
    std::map<std::string, std::string> Variables;
    std::string AccountHome;
    std::string Settings;
};

TEST(XdgFolders, SettingsFolder) {
    // The cases show the order tried: an absolute XDG_CONFIG_HOME, then an absolute HOME plus
    // .config, then the account home plus .config. Trailing slashes are dropped, so "/x/conf//"
    // gives the same result as "/x/conf". With no absolute candidate the result is empty.
    const TConfigCase cases[] = {
        {"XDG_CONFIG_HOME wins", {{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/ann"}}, "/home/acc",
         "/x/conf/pulsivo"},
        {"trailing slashes go", {{"XDG_CONFIG_HOME", "/x/conf//"}}, "", "/x/conf/pulsivo"},
        {"a relative XDG_CONFIG_HOME is ignored", {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/ann"}}, "",
         "/home/ann/.config/pulsivo"},
        {"an empty XDG_CONFIG_HOME is ignored", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ann/"}}, "",
         "/home/ann/.config/pulsivo"},
        {"the account entry without HOME", {}, "/home/acc", "/home/acc/.config/pulsivo"},
        {"the account entry for a relative HOME", {{"HOME", "ann"}}, "/home/acc", "/home/acc/.config/pulsivo"},
        {"a home at the root", {{"HOME", "/"}}, "", "/.config/pulsivo"},
        {"a configuration folder at the root", {{"XDG_CONFIG_HOME", "/"}}, "", "/pulsivo"},
        {"nothing known", {}, "", ""},
        {"a relative account home", {{"HOME", ""}}, "acc", ""},
    };
    for (const auto& c : cases) {
        const TFakeSystem system(c.Variables, c.AccountHome);
        EXPECT_EQ(SettingsFolder(system.View()), c.Settings) << c.Label;
    }
}

struct TDataCase {
    const char* Label;
    std::string Exe;  // below the tree
    const char* DataDirs;  // nullptr: unset; "@" stands for the tree's root
    std::string Expected;  // below the tree; "" for the executable's folder or none
};

// Replaces every '@' with root. The search resumes after the inserted text, so an '@' inside root
// is never replaced again; with root R, "@/data1:@/data2/" becomes "R/data1:R/data2/".
std::string Expand(std::string text, const std::string& root) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size()))
        text.replace(at, 1, root);
    return text;
}

TEST(XdgFolders, DataFolder) {
    test::TTempTree tree;
    tree.MakeFolder("portable/IconSets");
    tree.WriteFile("portable/pulsivo", "");
    tree.WriteFile("usr/bin/pulsivo", "");
    tree.MakeFolder("usr/share/pulsivo/IconSets");
    tree.WriteFile("usr/share/pulsivo/IconSets/.keep", "");
    tree.WriteFile("bare/bin/pulsivo", "");
    tree.MakeFolder("bare/share/pulsivo");  // no icon sets in it
    tree.WriteFile("fake/IconSets", "a file, not a folder");
    tree.WriteFile("fake/pulsivo", "");
    tree.MakeFolder("data1/pulsivo");
    tree.MakeFolder("data2/pulsivo/IconSets");
    tree.MakeFolder("data3/pulsivo/IconSets");

    // The cases show the order tried. First comes an IconSets folder beside the executable,
    // reported as empty. Next comes the share folder beside the executable's bin folder, if it
    // holds IconSets. Last comes each absolute XDG_DATA_DIRS entry in turn. An IconSets that is a
    // file does not count.
    const TDataCase cases[] = {
        {"icon sets beside the executable", "portable/pulsivo", "@/data2", ""},
        {"the install prefix's share folder", "usr/bin/pulsivo", "@/data2", "usr/share/pulsivo"},
        {"the first data folder that holds icon sets", "bare/bin/pulsivo", "@/data1:@/data2/:@/data3", "data2/pulsivo"},
        {"relative data folders are ignored", "bare/bin/pulsivo", "data2:@/data3", "data3/pulsivo"},
        {"empty entries are ignored", "bare/bin/pulsivo", ":::@/data3:", "data3/pulsivo"},
        {"a file named IconSets does not count", "fake/pulsivo", "@/data1", ""},
        {"nothing anywhere", "bare/bin/pulsivo", "@/data1", ""},
        {"an unknown executable still searches the data folders", "", "@/data3", "data3/pulsivo"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> variables;
        // When DataDirs is null the variable is left out of the map altogether.
        if (c.DataDirs != nullptr) variables["XDG_DATA_DIRS"] = Expand(c.DataDirs, tree.Root());
        const TFakeSystem system(variables);
        // An empty Exe passes an empty path, which is the unknown-executable case.
        const std::string exe = c.Exe.empty() ? std::string() : tree.Path(c.Exe);
        const std::string expected = c.Expected.empty() ? std::string() : tree.Path(c.Expected);
        EXPECT_EQ(DataFolder(system.View(), exe), expected) << c.Label;
    }
}

TEST(Arguments, InvalidUtf8ReadsAsReplacementCharacters) {
    const struct {
        std::string Argument;
        std::u16string Text;
    } cases[] = {
        {"--tray", u"--tray"},
        {"--lang=Fran\xC3\xA7" "ais", u"--lang=Français"},
        {"a\xFF" "b", u"a\uFFFDb"},
        {"cut \xE2\x82", u"cut \uFFFD\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"", u""},
    };
    // Each invalid byte becomes U+FFFD; in these cases an overlong form or an encoded surrogate
    // yields one replacement per byte.
    for (const auto& c : cases) EXPECT_EQ(ArgumentText(c.Argument.c_str()), c.Text) << c.Argument;
}

TEST(Arguments, TheCommandLineWithoutTheProgramPath) {
    char program[] = "/usr/bin/pulsivo";
    char tray[] = "--tray";
    char broken[] = "x\xFF";
    char* argv[] = {program, tray, broken, nullptr};
    // argv[0] is the program path, so of argc 3 only the other two arguments are reported.
    SetArguments(3, argv);
    EXPECT_EQ(App().Arguments(), (std::vector<std::u16string>{u"--tray", u"x\uFFFD"}));
    // Resetting with zero and null leaves no arguments, so later tests start clean.
    SetArguments(0, nullptr);
    EXPECT_TRUE(App().Arguments().empty());
}

TEST(Application, NamesTheRunningExecutable) {
    const std::u16string exe = App().ExePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), u'/');
    // equivalent checks that the reported path and /proc/self/exe, which the kernel links to the
    // running executable, name the same file.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(Utf16ToUtf8(exe)), "/proc/self/exe"));
}

}  // namespace
}  // namespace pv::linuxsys
