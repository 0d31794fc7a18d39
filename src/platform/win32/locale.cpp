// The user's locale on Windows: case mapping, number separators, the ANSI code page.
#include <windows.h>

#include <climits>

#include "platform/locale.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

std::u16string MapCase(std::u16string_view text, DWORD flags) {
    std::u16string out(text);
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return out;
    const int n = static_cast<int>(text.size());
    // Plain case mapping changes no length; where the call fails the text stays as it is.
    if (::LCMapStringW(::GetThreadLocale(), flags, reinterpret_cast<const wchar_t*>(text.data()), n,
                       reinterpret_cast<wchar_t*>(out.data()), n) != n)
        return std::u16string(text);
    return out;
}

std::u16string LocaleText(LCTYPE type, const char16_t* fallback) {
    wchar_t buf[16] = {};
    const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, static_cast<int>(std::size(buf)));
    if (n <= 0) return fallback;
    return U(buf);
}

class Win32Locale : public ILocale {
public:
    std::u16string LowerCase(std::u16string_view text) override { return MapCase(text, LCMAP_LOWERCASE); }
    std::u16string UpperCase(std::u16string_view text) override { return MapCase(text, LCMAP_UPPERCASE); }
    std::u16string ThousandSeparator() override { return LocaleText(LOCALE_STHOUSAND, u","); }
    std::u16string DecimalSeparator() override { return LocaleText(LOCALE_SDECIMAL, u"."); }

    std::u16string DecodeAnsi(std::string_view bytes) override {
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
        const int n = static_cast<int>(bytes.size());
        const int len = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
        if (len <= 0) return {};
        std::u16string out(static_cast<std::size_t>(len), u'\0');
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, reinterpret_cast<wchar_t*>(out.data()), len);
        return out;
    }
};

}  // namespace
}  // namespace win32

template <> ILocale& DefaultService<ILocale>() {
    static win32::Win32Locale s;
    return s;
}

}  // namespace pv
