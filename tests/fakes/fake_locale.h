#pragma once
// A native locale for the tests: simple case mapping of the Latin, Greek, Cyrillic and full-width
// letters (one character to one character, as LCMapStringW does), settable number separators, and
// Windows-1252 as the ANSI code page.
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale.h"

namespace pv::fake {

class FakeLocale : public ILocale {
public:
    std::u16string LowerCase(std::u16string_view text) override;
    std::u16string UpperCase(std::u16string_view text) override;
    std::u16string ThousandSeparator() override { return thousandSeparator; }
    std::u16string DecimalSeparator() override { return decimalSeparator; }
    std::u16string DecodeAnsi(std::string_view bytes) override;
    std::vector<std::u16string> UserLanguages() override { return userLanguages; }

    std::u16string thousandSeparator = u",";
    std::u16string decimalSeparator = u".";
    std::vector<std::u16string> userLanguages;  // none, as on Windows
    int caseMappings = 0;  // how often the case mapping was asked for
};

FakeLocale& UserLocale();

char16_t SimpleLower(char16_t c);
char16_t SimpleUpper(char16_t c);

}  // namespace pv::fake
