#pragma once
// A tray icon's tip within the shell's limit: a name line that may be shortened, and figure lines
// that are never cut.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

inline constexpr char16_t kTipLineBreak[] = u"\r\n";
inline constexpr char16_t kEllipsis = u'\u2026';
// The fewest characters a shortened name keeps (the mark included) before the figures give way.
inline constexpr std::size_t kMinTipNameLength = 12;

// `name` within `length` characters: as it is when it fits, else its beginning and its end with
// the mark between them (adapters' names often differ only at the end, "#2"). A surrogate pair is
// never split.
std::u16string ShortenName(std::u16string_view name, std::size_t length);

// Whether the figure lines leave a name of `nameLength` characters room to keep at least
// kMinTipNameLength of them (all of them when it is shorter) within `limit`.
bool FiguresFit(std::size_t nameLength, const std::vector<std::u16string>& figures, std::size_t limit);

// The name and the figure lines, one per line, within `limit` characters. The name is shortened
// as far as needed; when the figures would leave it less than FiguresFit asks for, whole figure
// lines are left out, the last first.
std::u16string JoinTip(std::u16string_view name, const std::vector<std::u16string>& figures, std::size_t limit);

}  // namespace pv
