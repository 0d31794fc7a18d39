/*
 * Works out the user's config folder and the program's data folder by the XDG base-directory
 * rules, reading variables and the account's home through a TSystemView. RealSystem backs that
 * view with getenv and the password entry, and other views can be passed in instead. ConfigHome
 * tries XDG_CONFIG_HOME, then HOME, then the account entry's home, and accepts each only if it is
 * absolute. SettingsFolder appends the program's folder to that result. DataFolder looks beside
 * the executable, then in the share folder of its prefix, then in each XDG data folder, and takes
 * the first one that holds icon sets.
 */
#include "platform/linux/xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace pv::linuxsys {

namespace {

constexpr char kConfigHomeVariable[] = "XDG_CONFIG_HOME";
constexpr char kDataDirsVariable[] = "XDG_DATA_DIRS";
constexpr char kHomeVariable[] = "HOME";
constexpr char kDefaultConfigFolder[] = ".config";
// Used when XDG_DATA_DIRS is unset or empty.
constexpr char kDefaultDataDirs[] = "/usr/local/share/:/usr/share/";
constexpr char kPrefixBinFolder[] = "bin";
constexpr char kPrefixShareFolder[] = "share";

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// An absolute path without its trailing slashes ("/" stays "/"); none for a relative or empty one.
std::optional<std::string> AbsolutePath(const char* value) {
    if (value == nullptr || !IsAbsolute(value)) return std::nullopt;
    std::string_view path = value;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::optional<std::string> AbsoluteVariable(const TSystemView& system, const char* name) {
    // A view with no Variable function counts as every variable being unset.
    return AbsolutePath(system.Variable ? system.Variable(name) : nullptr);
}

std::string Join(const std::string& folder, std::string_view name) {
    // folder is never empty at the calls in this file, because each one is absolute or replaced by
    // "/"; joining "/" with "share" gives "/share".
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

bool HoldsIconSets(const std::string& folder) {
    struct stat info {};
    const std::string path = Join(folder, kIconSetsFolderName);
    // stat follows links, and the result is true only when the path is a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder part of a path, without the trailing slash ("" for a name without one).
std::string_view ParentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/usr/bin/pv" gives "/usr/bin", and "/pv" gives "", because the slash itself is dropped.
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::vector<std::string> DataDirs(const TSystemView& system) {
    const char* value = system.Variable ? system.Variable(kDataDirsVariable) : nullptr;
    // An empty value counts as unset, as the base-directory rules say.
    std::string_view list = value != nullptr && *value != '\0' ? value : kDefaultDataDirs;
    std::vector<std::string> dirs;
    // Relative and empty entries are dropped: "a::/usr/share/" gives just "/usr/share".
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (auto dir = AbsolutePath(std::string(entry).c_str())) dirs.push_back(std::move(*dir));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return dirs;
}

std::string AccountEntryHome() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no suggestion, and then 4096 bytes are used.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096u);
    passwd entry{};
    passwd* found = nullptr;
    // The buffer doubles on each ERANGE up to 1 MiB; any other failure, or no entry for the user,
    // gives "".
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

}  // namespace

TSystemView RealSystem() {
    return {[](const char* name) -> const char* { return std::getenv(name); }, AccountEntryHome};
}

std::string ConfigHome(const TSystemView& system) {
    if (auto folder = AbsoluteVariable(system, kConfigHomeVariable)) return *folder;
    auto home = AbsoluteVariable(system, kHomeVariable);
    // A relative XDG_CONFIG_HOME of "cfg" is ignored, so with HOME set to "/home/u" the result is
    // "/home/u/.config".
    if (!home && system.AccountHome) home = AbsolutePath(system.AccountHome().c_str());
    // "" when no absolute home is found; there is no fallback to a relative folder.
    return home ? Join(*home, kDefaultConfigFolder) : std::string();
}

std::string SettingsFolder(const TSystemView& system) {
    const std::string config = ConfigHome(system);
    // An empty config home gives an empty settings folder.
    return config.empty() ? std::string() : Join(config, kProgramFolderName);
}

std::string DataFolder(const TSystemView& system, std::string_view exePath) {
    const std::string_view exeFolder = ParentOf(exePath);
    if (IsAbsolute(exePath)) {
        // Icon sets beside the executable give the same empty result as finding nothing at all.
        if (HoldsIconSets(exeFolder.empty() ? "/" : std::string(exeFolder))) return {};
        const std::size_t slash = exeFolder.rfind('/');
        // For "/opt/pv/bin/pulsivo" the prefix is "/opt/pv", and the candidate is the program's
        // folder inside "/opt/pv/share"; a folder of "/bin" gives a prefix of "/".
        if (exeFolder.substr(slash + 1) == kPrefixBinFolder) {
            const std::string prefix(exeFolder.substr(0, slash));
            std::string shared = Join(Join(prefix.empty() ? "/" : prefix, kPrefixShareFolder), kProgramFolderName);
            if (HoldsIconSets(shared)) return shared;
        }
    }
    // A relative executable path comes straight here; the data folders are tried in the order they
    // are listed.
    for (const std::string& dir : DataDirs(system)) {
        std::string candidate = Join(dir, kProgramFolderName);
        if (HoldsIconSets(candidate)) return candidate;
    }
    return {};
}

}  // namespace pv::linuxsys
