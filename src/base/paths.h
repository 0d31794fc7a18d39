#pragma once
// Paths as the program spells them: either delimiter is accepted, the backslash is written.
#include <string>
#include <string_view>

namespace pv {

inline constexpr char16_t kPathDelim = u'\\';

bool IsPathDelimiter(char16_t c);
// The path with one trailing delimiter added when it does not already end in one ("" gives "\").
std::u16string IncludeTrailingPathDelimiter(std::u16string_view path);
// The folder part of a path, up to and including its last delimiter ("" when there is none).
std::u16string ExtractFilePath(std::u16string_view path);
// The folder of the running executable, with a trailing delimiter.
std::u16string ExeFolder();
// The folder of the program's shipped data (icon sets, language file), with a trailing delimiter:
// the executable's folder unless the system keeps that data elsewhere.
std::u16string ShippedDataFolder();

}  // namespace pv
