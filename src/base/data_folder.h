#pragma once
// Where the settings files live: the per-user data folder, or the executable's folder in a
// portable run.
#include <string>
#include <string_view>

namespace pv {

inline constexpr char16_t kDataFolderName[] = u"Pulsivo";
inline constexpr char16_t kOptsFileName[] = u"PvoOpts.ini";
inline constexpr int kCsidlLocalAppData = 28;  // CSIDL_LOCAL_APPDATA

// The path of a shell special folder by CSIDL number, or empty text.
std::u16string GetSpecialFolder(int csidl);
// The per-user data folder ("<local application data>\Pulsivo", or the folder the system's own
// convention gives: IApplication::UserSettingsFolder), created when missing;
// the executable's folder when it can neither be found nor created. Asked for anew at every use.
// In a portable run (see ChooseDataFolder) it is the executable's folder, used as it is.
std::u16string GetDataFolder();
// The data folder of a portable copy: `exeFolder` (with a trailing delimiter) when it holds the
// options file "PvoOpts.ini"; empty text when it does not, or when `exeFolder` is empty (the
// executable's folder is not known).
std::u16string PortableDataFolder(std::u16string_view exeFolder);
// Decides once, at process start, whether this run is portable: the executable's folder holding
// "PvoOpts.ini" then keeps both settings files for the whole run, whatever happens to that file later.
void ChooseDataFolder();
// Forgets that decision (process end).
void ForgetDataFolderChoice() noexcept;

}  // namespace pv
