#pragma once
// Text of the settings and language files: lines, blanks, decoding by byte-order mark, and the
// user's locale's case mapping.
#include <string>
#include <string_view>
#include <vector>

namespace pv {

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
