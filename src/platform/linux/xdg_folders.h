#pragma once
// Where a Linux desktop keeps a user's settings and a program's shipped data (the XDG base
// directories). Pure functions of the environment, the executable's path and the file system, so
// that they can be tried with an environment of the caller's making.
#include <functional>
#include <string>
#include <string_view>

namespace pv::linuxsys {

inline constexpr char kProgramFolderName[] = "pulsivo";
// The folder whose presence marks a folder of the program's shipped data.
inline constexpr char kIconSetsFolderName[] = "IconSets";

// What the functions below read of the system.
struct TSystemView {
    // One environment variable: nullptr when it is not set (the shape of getenv).
    std::function<const char*(const char* name)> Variable;
    // The home folder of the user's account entry; empty text when there is none.
    std::function<std::string()> AccountHome;
};

// The running process's environment and account entry.
TSystemView RealSystem();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path (relative values
// are ignored, as the base-directory rules say), else "$HOME/.config" (HOME absolute), else the
// account entry's home + "/.config"; empty text when none of them is known.
std::string ConfigHome(const TSystemView& system);

// "<configuration folder>/pulsivo"; empty text when the configuration folder is not known.
std::string SettingsFolder(const TSystemView& system);

// The folder of the icon sets and the language file, tried in this order, the first that holds an
// "IconSets" folder winning: the executable's own folder (then empty text: the program uses that
// folder itself), "<prefix>/share/pulsivo" for an executable in "<prefix>/bin", and
// "<dir>/pulsivo" for each absolute entry of $XDG_DATA_DIRS (default "/usr/local/share/:/usr/share/").
// Empty text when none holds one.
std::string DataFolder(const TSystemView& system, std::string_view exePath);

}  // namespace pv::linuxsys
