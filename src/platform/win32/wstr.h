#pragma once
// Text at the Windows boundary: the units' UTF-16 strings are the API's wide strings.
#include <windows.h>

#include <string>
#include <string_view>

namespace pv::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

inline const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string U(const wchar_t* s) {
    return s != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}
inline std::u16string U(const wchar_t* s, std::size_t n) {
    return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}
inline std::u16string U(const std::wstring& s) { return U(s.c_str(), s.size()); }

}  // namespace pv::win32
