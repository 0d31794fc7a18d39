#pragma once
// The user's locale: case mapping, number separators, and the ANSI code page.
#include <string>
#include <string_view>
#include <vector>

#include "platform/service.h"

namespace pv {

class ILocale {
public:
    virtual ~ILocale() = default;
    // Case mapping with the rules of the thread's locale; the result has the length of the input.
    virtual std::u16string LowerCase(std::u16string_view text) = 0;
    virtual std::u16string UpperCase(std::u16string_view text) = 0;
    // The user's thousands and decimal separators (each may be empty or longer than one character).
    virtual std::u16string ThousandSeparator() = 0;
    virtual std::u16string DecimalSeparator() = 0;
    // Text in the system's ANSI code page, as UTF-16.
    virtual std::u16string DecodeAnsi(std::string_view bytes) = 0;
    // The user's languages for the program's texts, most wanted first, as locale names ("de_DE",
    // "pt_BR", "zh_Hant", "fr"). Empty where the first start keeps the default language: Windows.
    virtual std::vector<std::u16string> UserLanguages() { return {}; }
};

inline ILocale& Locale() { return Service<ILocale>::Get(); }

}  // namespace pv
