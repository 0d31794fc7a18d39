// The user's locale on Linux: case mapping from GLib's Unicode tables, the number separators of the
// LC_NUMERIC locale, and Windows-1252 for the language file's legacy bytes.
#include "platform/linux/locale.h"

#include <glib.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/linux/glib_handles.h"
#include "platform/locale.h"
#include "platform/utf.h"

namespace pv {
namespace linuxsys {
namespace {

// Where the locale cannot be read, the separators of the Windows backend's fallback.
constexpr char16_t kFallbackThousandSeparator[] = u",";
constexpr char16_t kFallbackDecimalSeparator[] = u".";

// 0x80..0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// Simple (one code point to one) case mapping. A code point whose mapping would change the
// text's length in UTF-16 units, and a lone surrogate, stay as they are: the result keeps the
// input's length, as the interface promises.
std::u16string MapCase(std::u16string_view text, gunichar (*map)(gunichar)) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            const char32_t mapped = map(c);
            AppendCodePoint(out, mapped >= 0x10000 ? mapped : c);
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            out += unit;
        } else {
            const char32_t mapped = map(unit);
            out += mapped < 0x10000 ? static_cast<char16_t>(mapped) : unit;
        }
    }
    return out;
}

struct LocaleFree {
    void operator()(locale_t locale) const noexcept { ::freelocale(locale); }
};
using TLocale = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

// The user's numeric locale from the environment (LC_ALL, LC_NUMERIC, LANG), read on each call:
// newlocale leaves the process's global locale alone, so any thread may ask. The separators are
// written in the character set of the numeric locale, which is that locale's LC_CTYPE (the one
// of the environment may be another): the locale object takes both from the numeric one's name.
TLocale NumericLocale() {
    TLocale numeric(::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr)));
    if (!numeric) return numeric;
#ifdef _NL_LOCALE_NAME
    const char* name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), numeric.get());
    if (name != nullptr && *name != '\0') {
        // On success the base object is taken over (and returned); on failure it is left alone.
        if (locale_t both = ::newlocale(LC_CTYPE_MASK, std::string(name).c_str(), numeric.get())) {
            static_cast<void>(numeric.release());
            numeric.reset(both);
        }
    }
#endif
    return numeric;
}

std::u16string NumericText(nl_item item, const char16_t* fallback) {
    const TLocale numeric = NumericLocale();
    if (!numeric) return fallback;
    const char* text = ::nl_langinfo_l(item, numeric.get());
    if (text == nullptr) return fallback;
    return DecodeLocaleText(text, ::nl_langinfo_l(CODESET, numeric.get()));
}

// What chooses the numeric locale: loading it opens and maps the locale's files, which the tick
// (that asks for the separators each period) must not pay for every time.
std::string NumericLocaleChoice() {
    std::string choice;
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"}) {
        const char* value = std::getenv(name);
        choice += value != nullptr ? value : "";
        choice += '\n';
    }
    return choice;
}

// A locale name without its ".codeset" and "@modifier": the language and region that choose texts.
std::string_view LanguagePart(std::string_view name) {
    return name.substr(0, name.find_first_of(".@"));
}

// The user's languages as gettext orders them: the locale of messages (LC_ALL, else LC_MESSAGES,
// else LANG) with LANGUAGE's colon-separated list before it; none when that locale is unset, "C"
// or "POSIX" (gettext then ignores LANGUAGE too). Names that are not plain ASCII are left out.
std::vector<std::u16string> UserLanguagesOfEnvironment() {
    std::string_view messages;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            messages = value;
            break;
        }
    }
    const std::string_view locale = LanguagePart(messages);
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::vector<std::u16string> languages;
    const auto add = [&languages](std::string_view name) {
        name = LanguagePart(name);
        if (name.empty() || name == "C" || name == "POSIX") return;
        for (const char c : name)
            if (!g_ascii_isalnum(c) && c != '_' && c != '-') return;
        std::u16string language(name.begin(), name.end());
        for (const std::u16string& known : languages)
            if (known == language) return;
        languages.push_back(std::move(language));
    };
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    add(locale);
    return languages;
}

class LinuxLocale : public ILocale {
public:
    std::u16string LowerCase(std::u16string_view text) override { return MapCase(text, g_unichar_tolower); }
    std::u16string UpperCase(std::u16string_view text) override { return MapCase(text, g_unichar_toupper); }
    std::u16string ThousandSeparator() override { return Separators().Thousands; }
    std::u16string DecimalSeparator() override { return Separators().Decimal; }
    std::u16string DecodeAnsi(std::string_view bytes) override { return DecodeWindows1252(bytes); }
    std::vector<std::u16string> UserLanguages() override { return UserLanguagesOfEnvironment(); }

private:
    struct TSeparators {
        std::string Choice;
        std::u16string Thousands;
        std::u16string Decimal;
    };
    // The separators of the numeric locale, read again only when the environment chose another.
    TSeparators Separators() {
        std::string choice = NumericLocaleChoice();
        std::lock_guard lock(Lock_);
        if (!Cached_ || Cached_->Choice != choice) {
            Cached_ = TSeparators{std::move(choice), NumericText(THOUSEP, kFallbackThousandSeparator),
                                  NumericText(RADIXCHAR, kFallbackDecimalSeparator)};
        }
        return *Cached_;
    }
    std::mutex Lock_;
    std::optional<TSeparators> Cached_;
};

}  // namespace

std::u16string DecodeWindows1252(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        out += byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return out;
}

std::u16string DecodeLocaleText(const char* text, const char* charset) {
    if (text == nullptr) return {};
    const std::size_t length = std::strlen(text);
    if (charset == nullptr || g_ascii_strcasecmp(charset, "UTF-8") == 0) {
        if (!g_utf8_validate(text, static_cast<gssize>(length), nullptr)) return {};
        return Utf8ToUtf16(std::string_view(text, length));
    }
    gsize written = 0;
    const glib::TString utf8(
        g_convert(text, static_cast<gssize>(length), "UTF-8", charset, nullptr, &written, nullptr));
    if (!utf8) return {};
    return Utf8ToUtf16(std::string_view(utf8.get(), written));
}

}  // namespace linuxsys

template <> ILocale& DefaultService<ILocale>() {
    static linuxsys::LinuxLocale s;
    return s;
}

}  // namespace pv
