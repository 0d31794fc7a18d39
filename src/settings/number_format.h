#pragma once
// The text forms of link speeds and traffic amounts, and the number-pattern language they use.
//
// Patterns are those of the classic FormatFloat routine: "0" digit or zero, "#" digit or nothing,
// the first "." places the decimal separator, any "," groups the integer digits by threes,
// "E+"/"E-"/"e+"/"e-" with up to four "0" after it selects scientific notation, text in double or
// single quotes is literal, ";" separates the sections for positive, negative and zero values, and
// every other character is shown as it is.
//
// Values are exact fractions of two integers, and rounding is done on the exact value: the first
// dropped decimal rounds away from zero when it is 5 or more. At most 18 significant digits are
// kept, as the classic routine's extended precision does.
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/language_table.h"
#include "settings/text_ids.h"

namespace pv {

struct TNumberFormat {
    std::u16string ThousandSeparator = u",";
    std::u16string DecimalSeparator = u".";
};

// The separators of the user's locale.
TNumberFormat LocaleNumberFormat();

// Formats numerator / denominator (denominator from 1 to 10^18; 0 counts as 1) with the pattern.
// A pattern of more than three sections ignores the text after the third ";".
std::u16string FormatFloatExact(std::u16string_view pattern, std::uint64_t numerator, std::uint64_t denominator,
                                const TNumberFormat& format);

inline constexpr char16_t kPatternKbit[] = u"#,###0.000 ";
inline constexpr char16_t kPatternMbit[] = u"#,#0.0 ";
inline constexpr char16_t kPatternSize[] = u"#,##0.00 ";

// A link speed in bits per second with 1000-based units; the unit text is part of the pattern.
std::u16string FormatSpeed(std::u16string_view language, std::uint64_t bitsPerSecond);
std::u16string FormatSpeed(std::u16string_view language, std::uint64_t bitsPerSecond, const TNumberFormat& format);
// An amount in bytes with 1024-based units and two decimals; the unit text is appended as it is.
std::u16string FormatSize(std::u16string_view language, std::uint64_t bytes);
std::u16string FormatSize(std::u16string_view language, std::uint64_t bytes, const TNumberFormat& format);
// A transfer rate in bytes per second, as the amounts are shown: rounded, with 1024-based units
// and two decimals like FormatSize; else the exact count of bytes, digits grouped like GroupDigits.
std::u16string FormatRate(std::u16string_view language, std::uint64_t bytesPerSecond, bool rounded,
                          const TNumberFormat& format);
// The count's digits in groups of three, separated by one blank ("1 234 567").
std::u16string GroupDigits(std::uint64_t value);

}  // namespace pv
