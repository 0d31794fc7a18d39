#pragma once
// The command line of the Linux program, read the way Linux programs read theirs: long options,
// "-h", and "--" to end the options. The program takes no operands.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv::linuxapp {

inline constexpr int kExitUsage = 2;  // a command line the program refuses

enum class TStartAction {
    Run,   // start the program with Arguments
    Exit,  // print Out and Err, and end with ExitStatus
};

struct TCommandLine {
    TStartAction Action = TStartAction::Run;
    // The program's own arguments, as it reads them on every system (e.g. u"/tray").
    std::vector<std::u16string> Arguments;
    std::string Out;  // for standard output
    std::string Err;  // for standard error
    int ExitStatus = 0;
};

// Reads the arguments after the program's name. Nothing is printed: the caller writes Out and Err.
TCommandLine ParseCommandLine(std::span<const std::string_view> arguments);
// The same for main's argc and argv (argv[0] is the program's name).
TCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace pv::linuxapp
