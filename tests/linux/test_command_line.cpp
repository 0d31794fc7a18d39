// The Linux program's command line: what each argument list makes the program do.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "build_config.h"
#include "linuxapp/command_line.h"

namespace pv::linuxapp {
namespace {

// Every refusal ends with this hint, so Refused can build the whole expected error output from the
// refused word alone.
constexpr char kTryHelp[] = "Try 'pulsivo --help'.\n";

// The exact error text for one refused argument: the unknown-option line naming the word in
// quotes, then the hint line.
std::string Refused(const std::string& word) {
    return "pulsivo: unknown option '" + word + "'\n" + kTryHelp;
}

// Lets the case tables pass brace lists of string views to the parser.
TCommandLine Parse(const std::vector<std::string_view>& arguments) {
    return ParseCommandLine(arguments);
}

// One argument list that must start the program; ProgramArguments are the UTF-16 words the program
// is then handed.
struct TRunCase {
    const char* Name;
    std::vector<std::string_view> Arguments;
    std::vector<std::u16string> ProgramArguments;
};

TEST(CommandLine, StartsTheProgramWithItsOwnArguments) {
    // Repeats and the end-of-options marker: a second --tray adds nothing, and a lone -- is
    // swallowed and gives no argument.
    const TRunCase cases[] = {
        {"nothing", {}, {}},
        {"tray", {"--tray"}, {u"/tray"}},
        {"tray twice", {"--tray", "--tray"}, {u"/tray"}},
        {"tray before the end of options", {"--tray", "--"}, {u"/tray"}},
        {"end of options alone", {"--"}, {}},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCommandLine result = Parse(c.Arguments);
        EXPECT_EQ(result.Action, TStartAction::Run);
        EXPECT_EQ(result.Arguments, c.ProgramArguments);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(result.ExitStatus, 0);
    }
}

struct TExitCase {
    const char* Name;
    std::vector<std::string_view> Arguments;
    std::string Out;
    std::string Err;
    int Status;
};

// Help's text comes from the parser itself, so these cases check which action wins, not help's
// wording.
TEST(CommandLine, PrintsAndEnds) {
    const std::string version = std::string("pulsivo ") + kProjectVersion + "\n";
    const std::string help = Parse({"--help"}).Out;
    // The precedence these cases pin down: any refused word beats help and version, help beats
    // version in either order, and only the first refused word is named. After --, every word is
    // refused, even --tray or a second --.
    const TExitCase cases[] = {
        {"version", {"--version"}, version, "", 0},
        {"version after tray", {"--tray", "--version"}, version, "", 0},
        {"short help", {"-h"}, help, "", 0},
        {"help wins over version", {"--version", "--help"}, help, "", 0},
        {"unknown long option", {"--trya"}, "", Refused("--trya"), kExitUsage},
        {"unknown short option", {"-t"}, "", Refused("-t"), kExitUsage},
        {"Windows switch", {"/tray"}, "", Refused("/tray"), kExitUsage},
        {"stray word", {"eth0"}, "", Refused("eth0"), kExitUsage},
        {"option with a value", {"--tray=yes"}, "", Refused("--tray=yes"), kExitUsage},
        {"single dash", {"-"}, "", Refused("-"), kExitUsage},
        {"empty argument", {""}, "", Refused(""), kExitUsage},
        {"refusal wins over help", {"--help", "--bogus"}, "", Refused("--bogus"), kExitUsage},
        {"the first refused word is named", {"--a", "--b"}, "", Refused("--a"), kExitUsage},
        {"options end at --", {"--", "--tray"}, "", Refused("--tray"), kExitUsage},
        {"a second -- is a word", {"--", "--"}, "", Refused("--"), kExitUsage},
        {"quotes stay as given", {"it's"}, "", Refused("it's"), kExitUsage},
    };
    for (const TExitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCommandLine result = Parse(c.Arguments);
        EXPECT_EQ(result.Action, TStartAction::Exit);
        // Ending the program never hands it arguments, even when --tray came before --version.
        EXPECT_TRUE(result.Arguments.empty());
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err, c.Err);
        EXPECT_EQ(result.ExitStatus, c.Status);
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = Parse({"--help"}).Out;
    // rfind from position 0 acts as a starts-with test: it returns 0 only when the text begins
    // with the usage line.
    EXPECT_EQ(help.rfind("Usage: pulsivo", 0), 0u) << help;
    for (const char* option : {"--tray", "--help", "-h", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.back(), '\n');
}

// argv[0] is the program's path and is skipped, so with a count of 1 even a name spelled --version
// leads to Run; the trailing null mirrors main's argv.
TEST(CommandLine, ReadsMainsArgumentsAfterTheProgramName) {
    const char* argv[] = {"/usr/bin/pulsivo", "--tray", nullptr};
    EXPECT_EQ(ParseCommandLine(2, argv).Arguments, std::vector<std::u16string>{u"/tray"});
    // The program's own name is never read as an option.
    const char* nameOnly[] = {"--version", nullptr};
    EXPECT_EQ(ParseCommandLine(1, nameOnly).Action, TStartAction::Run);
}

}  // namespace
}  // namespace pv::linuxapp
