#pragma once
// The program's start at log-on on Linux desktops: a desktop entry in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart/pulsivo.desktop), its Exec line quoted so that desktops read back
// exactly the executable's path.
#include <string>
#include <string_view>

namespace pv::linuxsys {

inline constexpr char kAutostartFolderName[] = "autostart";
inline constexpr char kAutostartFileName[] = "pulsivo.desktop";
inline constexpr char kAutostartArgument[] = "--tray";

// One argument of an Exec line: as it is when it holds no reserved character, else in double
// quotes with '"', '`', '$' and '\' escaped; '%' doubled (no field code); then escaped as a string
// value ('\' doubled, control characters as \n, \t, \r).
std::string DesktopExecArgument(std::string_view argument);

// The whole entry for an executable.
std::string AutostartEntry(std::string_view executable);

}  // namespace pv::linuxsys
