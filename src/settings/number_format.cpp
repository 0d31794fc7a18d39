#include "settings/number_format.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/locale.h"

namespace pv {

TNumberFormat LocaleNumberFormat() {
    ILocale& locale = Locale();
    return {locale.ThousandSeparator(), locale.DecimalSeparator()};
}

namespace {

constexpr int kMaxPrecision = 18;      // significant digits, as extended precision gives
constexpr int kFractionDigits = 40;    // enough to hold 18 significant digits after leading zeros
constexpr int kMaxExponentDigits = 4;

// A non-negative decimal: 0.Digits x 10^Exponent, Digits without leading or trailing zeros.
// Zero has no digits and the exponent 0; a value rounded to nothing keeps its exponent.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
};

// The exact decimal digits of n / d: integer part, then up to kFractionDigits decimals.
TDecimal ExactDecimal(std::uint64_t n, std::uint64_t d) {
    std::string all = n / d == 0 ? std::string() : std::to_string(n / d);
    const int point = static_cast<int>(all.size());
    std::uint64_t r = n % d;
    for (int i = 0; i < kFractionDigits && r != 0; ++i) {
        r *= 10;  // r < d <= 10^18, so no overflow
        all += static_cast<char>('0' + r / d);
        r %= d;
    }
    TDecimal result;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return result;
    result.Exponent = point - static_cast<int>(first);
    result.Digits = all.substr(first);
    return result;
}

// Keeps `keep` significant digits, rounding half away from zero on the first dropped digit.
TDecimal RoundDecimal(TDecimal v, int keep) {
    keep = std::min(keep, kMaxPrecision);
    if (v.Digits.empty() || static_cast<int>(v.Digits.size()) <= keep) return v;
    // A value that rounds to nothing keeps its exponent: the places before its first digit are
    // still laid out as leading zeros.
    if (keep < 0) return {{}, v.Exponent};
    const bool up = v.Digits[static_cast<std::size_t>(keep)] >= '5';
    v.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && v.Digits[static_cast<std::size_t>(i)] == '9') v.Digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++v.Digits[static_cast<std::size_t>(i)];
        } else {
            v.Digits.insert(v.Digits.begin(), '1');
            ++v.Exponent;
        }
    }
    while (!v.Digits.empty() && v.Digits.back() == '0') v.Digits.pop_back();
    return v;
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// Splits a pattern at the ";" outside quotes into at most three sections.
std::vector<std::u16string_view> SplitSections(std::u16string_view pattern) {
    std::vector<std::u16string_view> sections;
    char16_t quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (IsQuote(c)) {
            quote = c;
        } else if (c == u';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
            if (sections.size() == 3) return sections;
        }
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

// What a section asks for, read before anything is written.
struct TLayout {
    int Placeholders = 0;     // "0" and "#" outside quotes
    int IntPlaces = 0;        // placeholders before the decimal point
    int MinIntDigits = 0;     // integer places from the first "0" to the point
    int MinFracDigits = 0;    // decimal places up to the last "0"
    bool Grouping = false;
    bool Scientific = false;
    int ExponentDigits = 0;
};

TLayout AnalyzeSection(std::u16string_view s, const TNumberFormat& format) {
    TLayout layout;
    int pointAt = -1;            // placeholders seen when the first "." came
    int firstZero = -1, lastZero = -1;
    char16_t quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
            case u'"':
            case u'\'':
                quote = c;
                break;
            case u'.':
                if (pointAt < 0) pointAt = layout.Placeholders;
                break;
            case u',':
                layout.Grouping = !format.ThousandSeparator.empty();
                break;
            case u'e':
            case u'E':
                // The character after an "E" is never a placeholder. A sign there (not at the
                // end of the section) decides on scientific notation; the zeros after it give the
                // exponent's digits.
                ++i;
                if (i + 1 < s.size()) {
                    layout.Scientific = s[i] == u'+' || s[i] == u'-';
                    if (layout.Scientific)
                        while (i + 1 < s.size() && s[i + 1] == u'0') {
                            ++layout.ExponentDigits;
                            ++i;
                        }
                    layout.ExponentDigits = std::min(layout.ExponentDigits, kMaxExponentDigits);
                }
                break;
            case u'0':
                if (firstZero < 0) firstZero = layout.Placeholders;
                lastZero = layout.Placeholders;
                ++layout.Placeholders;
                break;
            case u'#':
                ++layout.Placeholders;
                break;
            default:
                break;
        }
    }
    layout.IntPlaces = pointAt < 0 ? layout.Placeholders : pointAt;
    if (firstZero >= 0) layout.MinIntDigits = std::max(0, layout.IntPlaces - firstZero);
    if (lastZero >= 0) layout.MinFracDigits = std::max(0, lastZero + 1 - layout.IntPlaces);
    return layout;
}

// Writes the digits of a value into the places of a section.
class TDigitWriter {
public:
    TDigitWriter(const TDecimal& value, const TLayout& layout, const TNumberFormat& format, std::u16string& out)
        : Value_(value), Layout_(layout), Format_(format), Out_(out) {
        Position_ = layout.IntPlaces;  // digits left before the decimal point
        if (!layout.Scientific) {
            Shift_ = value.Exponent - layout.IntPlaces;
            if (Shift_ >= 0) Position_ = value.Exponent;
        }
    }

    // One "0" or "#" of the section.
    void Placeholder() {
        if (Shift_ == 0) {
            Write(Next());
        } else if (Shift_ < 0) {
            // More integer places than the value has digits: leading zeros where the pattern
            // asks for them, nothing elsewhere.
            ++Shift_;
            if (Position_ <= Layout_.MinIntDigits)
                Write(u'0');
            else
                --Position_;
        } else {
            // More integer digits than places: the first place takes the extra ones.
            for (; Shift_ > 0; --Shift_) Write(Next());
            Write(Next());
        }
    }

private:
    // The next digit of the value, '0' where the value has no more digits but the place must be
    // shown, or 0 for nothing.
    char16_t Next() {
        if (Current_ < Value_.Digits.size()) return static_cast<char16_t>(Value_.Digits[Current_++]);
        if (Position_ <= -Layout_.MinFracDigits) {
            --Position_;
            return 0;
        }
        return u'0';
    }

    void Write(char16_t digit) {
        if (digit == 0) return;
        --Position_;
        if (Position_ == -1) {
            Out_ += Format_.DecimalSeparator;
            Out_ += digit;
            return;
        }
        Out_ += digit;
        if (Layout_.Grouping && Position_ > 1 && Position_ % 3 == 0) Out_ += Format_.ThousandSeparator;
    }

    const TDecimal& Value_;
    const TLayout& Layout_;
    const TNumberFormat& Format_;
    std::u16string& Out_;
    std::size_t Current_ = 0;
    int Position_ = 0;
    int Shift_ = 0;
};

std::u16string FormatExponent(char16_t sign, int exponent, int digits) {
    std::u16string text;
    const std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    for (int i = static_cast<int>(magnitude.size()); i < digits; ++i) text += u'0';
    for (char c : magnitude) text += static_cast<char16_t>(c);
    if (exponent < 0) return u"-" + text;
    if (sign == u'+') return u"+" + text;
    return text;
}

// Plain decimal text with up to 15 significant digits: the form used when a section is empty.
std::u16string GeneralText(std::uint64_t n, std::uint64_t d, const TNumberFormat& format) {
    TDecimal v = RoundDecimal(ExactDecimal(n, d), 15);
    if (v.Digits.empty()) return u"0";
    std::u16string text;
    if (v.Exponent <= 0) {
        text = u"0" + format.DecimalSeparator + std::u16string(static_cast<std::size_t>(-v.Exponent), u'0');
        for (char c : v.Digits) text += static_cast<char16_t>(c);
        return text;
    }
    for (int i = 0; i < std::max(v.Exponent, static_cast<int>(v.Digits.size())); ++i) {
        if (i == v.Exponent) text += format.DecimalSeparator;
        text += i < static_cast<int>(v.Digits.size()) ? static_cast<char16_t>(v.Digits[static_cast<std::size_t>(i)]) : u'0';
    }
    return text;
}

}  // namespace

std::u16string FormatFloatExact(std::u16string_view pattern, std::uint64_t numerator, std::uint64_t denominator,
                                const TNumberFormat& format) {
    if (denominator == 0) denominator = 1;
    denominator = std::min<std::uint64_t>(denominator, 1'000'000'000'000'000'000ull);
    const std::vector<std::u16string_view> sections = SplitSections(pattern);
    const bool zero = numerator == 0;
    const std::u16string_view section = zero && sections.size() >= 3 ? sections[2] : sections[0];
    if (section.empty()) return GeneralText(numerator, denominator, format);

    const TLayout layout = AnalyzeSection(section, format);
    const TDecimal exact = ExactDecimal(numerator, denominator);
    const TDecimal value =
        layout.Scientific
            ? RoundDecimal(exact, std::max(layout.Placeholders, 1))
            : RoundDecimal(exact, exact.Exponent + (layout.Placeholders - layout.IntPlaces));

    std::u16string out;
    TDigitWriter digits(value, layout, format, out);
    char16_t quote = 0;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char16_t c = section[i];
        if (quote != 0) {
            // A quote character of the other kind inside a quoted text is not shown either.
            if (c == quote)
                quote = 0;
            else if (!IsQuote(c))
                out += c;
            continue;
        }
        switch (c) {
            case u'"':
            case u'\'':
                quote = c;
                break;
            case u'0':
            case u'#':
                digits.Placeholder();
                break;
            case u'.':
            case u',':
                break;  // placed with the digits
            case u'e':
            case u'E':
                out += c;
                if (i + 1 >= section.size()) break;
                ++i;
                if (!layout.Scientific) {
                    out += section[i];  // shown, never read as a placeholder
                } else if (section[i] == u'+' || section[i] == u'-') {
                    const int exponent = zero ? 0 : value.Exponent - layout.IntPlaces;
                    out += FormatExponent(section[i], exponent, layout.ExponentDigits);
                    while (i + 1 < section.size() && section[i + 1] == u'0') ++i;
                }
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

namespace {

constexpr std::uint64_t kKilo = 1000;
constexpr std::uint64_t kKibi = 1024;

std::u16string Decimal(std::uint64_t v) {
    std::u16string text;
    for (char c : std::to_string(v)) text += static_cast<char16_t>(c);
    return text;
}

}  // namespace

std::u16string FormatSpeed(std::u16string_view language, std::uint64_t v, const TNumberFormat& format) {
    if (v < kKilo) return Decimal(v) + u" " + GetLangText(language, kTextBitPerSec);
    if (v < kKilo * kKilo) return FormatFloatExact(kPatternKbit + GetLangText(language, kTextKbitPerSec), v, kKilo, format);
    if (v < kKilo * kKilo * kKilo)
        return FormatFloatExact(kPatternMbit + GetLangText(language, kTextMbitPerSec), v, kKilo * kKilo, format);
    return FormatFloatExact(kPatternMbit + GetLangText(language, kTextGbitPerSec), v, kKilo * kKilo * kKilo, format);
}

std::u16string FormatSpeed(std::u16string_view language, std::uint64_t v) {
    return FormatSpeed(language, v, LocaleNumberFormat());
}

namespace {

// The units of a 1024-based scale: bytes, then KB to TB (or their rates).
using TByteUnits = std::array<TTextId, 5>;
constexpr TByteUnits kSizeUnits = {kTextBytes, kTextKiB, kTextMiB, kTextGiB, kTextTiB};
constexpr TByteUnits kRateUnits = {kTextBytesPerSec, kTextKiBPerSec, kTextMiBPerSec, kTextGiBPerSec, kTextTiBPerSec};

std::u16string FormatScaled(std::u16string_view language, std::uint64_t v, const TNumberFormat& format,
                            const TByteUnits& units) {
    if (v < kKibi) return Decimal(v) + u" " + GetLangText(language, units[0]);
    std::uint64_t unit = kKibi;
    std::size_t k = 1;
    while (k + 1 < units.size() && v / unit >= kKibi) {
        unit *= kKibi;
        ++k;
    }
    return FormatFloatExact(kPatternSize, v, unit, format) + GetLangText(language, units[k]);
}

}  // namespace

std::u16string FormatSize(std::u16string_view language, std::uint64_t v, const TNumberFormat& format) {
    return FormatScaled(language, v, format, kSizeUnits);
}

std::u16string FormatRate(std::u16string_view language, std::uint64_t v, bool rounded, const TNumberFormat& format) {
    if (rounded) return FormatScaled(language, v, format, kRateUnits);
    return GroupDigits(v) + u" " + GetLangText(language, kTextBytesPerSec);
}

std::u16string FormatSize(std::u16string_view language, std::uint64_t v) {
    return FormatSize(language, v, LocaleNumberFormat());
}

std::u16string GroupDigits(std::uint64_t value) {
    const std::u16string digits = Decimal(value);
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += u' ';
        text += digits[i];
    }
    return text;
}

}  // namespace pv
