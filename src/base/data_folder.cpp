/*
 * Decides where the settings files are kept. ChooseDataFolder, called once at start, stores the
 * executable's folder in a function-local static when that folder holds the options file.
 * GetDataFolder then returns that stored folder, or otherwise the per-user folder, which it
 * creates when missing.
 */
#include "base/data_folder.h"

#include "base/paths.h"
#include "platform/application.h"
#include "platform/files.h"

namespace pv {

std::u16string GetSpecialFolder(int csidl) { return Files().SpecialFolderPath(csidl); }

namespace {
// The executable's folder in a portable run, empty otherwise; set only at process start and end.
std::u16string& ChosenPortableFolder() {
    static std::u16string folder;
    return folder;
}
}  // namespace

std::u16string PortableDataFolder(std::u16string_view exeFolder) {
    if (exeFolder.empty()) return {};
    std::u16string folder = IncludeTrailingPathDelimiter(exeFolder);
    if (!Files().FileExists(folder + kOptsFileName)) return {};
    return folder;
}

void ChooseDataFolder() { ChosenPortableFolder() = PortableDataFolder(ExtractFilePath(App().ExePath())); }

void ForgetDataFolderChoice() noexcept { ChosenPortableFolder().clear(); }

std::u16string GetDataFolder() {
    if (!ChosenPortableFolder().empty()) return ChosenPortableFolder();
    std::u16string folder = App().UserSettingsFolder();
    if (folder.empty()) folder = IncludeTrailingPathDelimiter(GetSpecialFolder(kCsidlLocalAppData)) + kDataFolderName;
    IFiles& files = Files();
    // When the folder can be neither found nor created, the executable's folder (with its trailing
    // delimiter) is used instead.
    if (!files.DirectoryExists(folder) && !files.CreateDir(folder)) return ExeFolder();
    return folder;
}

}  // namespace pv
