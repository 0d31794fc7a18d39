#include "linuxapp/command_line.h"

#include "app/program.h"
#include "build_config.h"

namespace pv::linuxapp {

namespace {

constexpr std::string_view kTrayOption = "--tray";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kShortHelpOption = "-h";
constexpr std::string_view kEndOfOptions = "--";

constexpr char kUsage[] =
    "Usage: pulsivo [OPTION]...\n"
    "Shows the activity of each network interface as an icon in the panel.\n"
    "\n"
    "  --tray      start in the panel without showing the settings window\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n";

TCommandLine Finished(std::string out, std::string err, int status) {
    TCommandLine result;
    result.Action = TStartAction::Exit;
    result.Out = std::move(out);
    result.Err = std::move(err);
    result.ExitStatus = status;
    return result;
}

}  // namespace

TCommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
    bool tray = false;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    // Every argument is read before anything is done: a refused word wins over --help.
    for (const std::string_view argument : arguments) {
        if (!optionsEnded && argument == kEndOfOptions) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == kTrayOption) {
            tray = true;
        } else if (!optionsEnded && (argument == kHelpOption || argument == kShortHelpOption)) {
            help = true;
        } else if (!optionsEnded && argument == kVersionOption) {
            version = true;
        } else {
            std::string err = "pulsivo: unknown option '";
            err.append(argument);
            err += "'\nTry 'pulsivo --help'.\n";
            return Finished({}, std::move(err), kExitUsage);
        }
    }
    if (help) return Finished(kUsage, {}, 0);
    if (version) return Finished(std::string("pulsivo ") + kProjectVersion + "\n", {}, 0);
    TCommandLine result;
    if (tray) result.Arguments.emplace_back(kTraySwitch);
    return result;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return ParseCommandLine(arguments);
}

}  // namespace pv::linuxapp
