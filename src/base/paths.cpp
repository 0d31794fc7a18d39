/*
 * Path helpers that accept either slash and write backslashes. ExeFolder and ShippedDataFolder are
 * built on ExtractFilePath and IncludeTrailingPathDelimiter, so both always end in a delimiter.
 */
#include "base/paths.h"

#include "platform/application.h"

namespace pv {

bool IsPathDelimiter(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string IncludeTrailingPathDelimiter(std::u16string_view path) {
    std::u16string result(path);
    if (result.empty() || !IsPathDelimiter(result.back())) result += kPathDelim;
    return result;
}

std::u16string ExtractFilePath(std::u16string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char16_t c = path[i - 1];
        // A drive colon also ends the folder part: "C:app.exe" gives "C:".
        if (IsPathDelimiter(c) || c == u':') return std::u16string(path.substr(0, i));
    }
    return {};
}

std::u16string ExeFolder() { return IncludeTrailingPathDelimiter(ExtractFilePath(App().ExePath())); }

std::u16string ShippedDataFolder() {
    const std::u16string folder = App().ProgramDataFolder();
    return folder.empty() ? ExeFolder() : IncludeTrailingPathDelimiter(folder);
}

}  // namespace pv
