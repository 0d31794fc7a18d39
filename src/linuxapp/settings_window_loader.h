#pragma once
// Loads the settings window's module (which links GTK) when the window is first needed. The module
// is opened by absolute path only, never by a name the loader would search for: beside the
// executable (the build tree, a portable copy), else in <exe dir>/../lib/pulsivo (installed).
#include <memory>
#include <string>
#include <vector>

#include "linuxwindow/settings_window.h"

namespace pv::linuxapp {

// The module's possible paths for an executable in `exeDir` (an absolute folder), in the order
// they are tried; none for a folder that is not absolute.
std::vector<std::string> SettingsModulePaths(const std::string& exeDir);

// The folder of the running executable; empty when the system does not say.
std::string ExecutableFolder();

struct TLoadedSettingsWindow {
    std::unique_ptr<linuxwindow::ISettingsWindow> Window;  // null on failure
    std::string Error;                                     // why, in a sentence (UTF-8)
};

// The first of the paths that exists is opened (and stays loaded: GTK cannot be unloaded) and its
// window made; a missing or broken module or a failing GTK gives the reason.
TLoadedSettingsWindow LoadSettingsWindow(const std::vector<std::string>& paths, linuxwindow::ISettingsWindowHost& host);

}  // namespace pv::linuxapp
