#pragma once
// Small helpers shared by the settings units: paths, the data folder, safe saving, text decoding
// and the locale's case mapping.
#include <string>
#include <string_view>
#include <vector>

namespace pv {

inline constexpr char16_t kPathDelim = u'\\';
inline constexpr char16_t kDataFolderName[] = u"Pulsivo";
inline constexpr int kCsidlLocalAppData = 28;  // CSIDL_LOCAL_APPDATA

// --- Paths -------------------------------------------------------------------------------------
bool IsPathDelimiter(char16_t c);
// The path with one trailing delimiter added when it does not already end in one ("" gives "\").
std::u16string IncludeTrailingPathDelimiter(std::u16string_view path);
// The folder part of a path, up to and including its last delimiter ("" when there is none).
std::u16string ExtractFilePath(std::u16string_view path);
// The folder of the running executable, with a trailing delimiter.
std::u16string ExeFolder();

// --- Folders -----------------------------------------------------------------------------------
// The path of a shell special folder by CSIDL number, or empty text.
std::u16string GetSpecialFolder(int csidl);
// The per-user data folder ("<local application data>\Pulsivo"), created (one level) when missing;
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

// --- Saving ------------------------------------------------------------------------------------
// Replaces the file's content as a whole: writes a temporary file beside it, then puts that in its
// place, the old file leaving for a second temporary name of ours, so the old file stays intact
// when anything fails; no file but the settings file is left in the folder. Only where no temporary
// file can be created in the folder is the file written in place, and a write failing midway puts
// the old content back. Throws EFileError naming `path`; in the one case where the system had
// already taken the old file away and neither the new content nor the old could be put under its
// name, the temporary file holding the new content is kept and named in the error too.
void SaveFileSafely(const std::u16string& path, const std::string& bytes);

// --- Text --------------------------------------------------------------------------------------
// Blanks are every character up to U+0020.
std::u16string_view TrimText(std::u16string_view s);
// Splits at CR LF, LF or CR; a line end at the very end opens no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);
std::string EncodeUtf16Le(std::u16string_view text);  // without byte-order mark
// Decodes by byte-order mark: FF FE UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8; without one, the
// system's ANSI code page. The mark is not part of the result.
std::u16string DecodeByBom(std::string_view bytes);

// --- Case mapping (the user's locale) ------------------------------------------------------------
std::u16string LowerCaseText(std::u16string_view text);
std::u16string UpperCaseText(std::u16string_view text);

}  // namespace pv
