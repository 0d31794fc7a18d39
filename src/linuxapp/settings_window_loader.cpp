/*
 * Finds the settings window's module, opens it, and makes its window through the create function
 * the module exports. SettingsModulePaths builds candidate paths from the folder that
 * ExecutableFolder reads from /proc/self/exe. LoadSettingsWindow tries them in order and stops at
 * the first readable one, whether loading it succeeds or not.
 */
#include "linuxapp/settings_window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace pv::linuxapp {

// For exeDir "/opt/p/bin" this gives "/opt/p/bin/<module>" and then "/opt/p/lib/pulsivo/<module>";
// lexically_normal folds the "..".
std::vector<std::string> SettingsModulePaths(const std::string& exeDir) {
    const std::filesystem::path dir(exeDir);
    if (exeDir.empty() || !dir.is_absolute()) return {};
    return {(dir / linuxwindow::kSettingsWindowModule).lexically_normal().string(),
            (dir / ".." / "lib" / "pulsivo" / linuxwindow::kSettingsWindowModule).lexically_normal().string()};
}

std::string ExecutableFolder() {
    std::error_code error;
    // An error, for example when /proc is not mounted, gives an empty string. SettingsModulePaths
    // turns that into no paths.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

TLoadedSettingsWindow LoadSettingsWindow(const std::vector<std::string>& paths,
                                         linuxwindow::ISettingsWindowHost& host) {
    TLoadedSettingsWindow loaded;
    std::string tried;
    for (const std::string& path : paths) {
        // A relative path is skipped without being listed in tried.
        if (!std::filesystem::path(path).is_absolute()) continue;
        // An unreadable path is recorded for the final message, and the next one is tried.
        if (::access(path.c_str(), R_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        // RTLD_NOW resolves every symbol now, so a missing GTK symbol fails here and not later;
        // RTLD_LOCAL keeps the module's symbols out of the global scope. The handle is never
        // closed, even on the failures below.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            loaded.Error = "The settings window's module " + path + " cannot be loaded: " + (why != nullptr ? why : "");
            return loaded;
        }
        auto create = reinterpret_cast<linuxwindow::TCreateSettingsWindow>(
            ::dlsym(module, linuxwindow::kCreateSettingsWindowSymbol));
        if (create == nullptr) {
            loaded.Error = "The settings window's module " + path + " has no entry point.";
            return loaded;
        }
        // The create function writes its reason into this buffer. Zero-filling it means the text
        // is empty if create writes nothing.
        std::array<char, 512> error{};
        loaded.Window.reset(create(&host, error.data(), error.size()));
        if (!loaded.Window) loaded.Error = std::string("The settings window cannot be shown: ") + error.data() + ".";
        return loaded;
    }
    // Reached only when no absolute path was readable; the readable-path check failed for every
    // entry in tried.
    loaded.Error = "The settings window's module " + std::string(linuxwindow::kSettingsWindowModule) +
                   " is missing" + (tried.empty() ? std::string(".") : " (looked for " + tried + ").");
    return loaded;
}

}  // namespace pv::linuxapp
