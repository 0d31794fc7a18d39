#include "platform/linux/native_path.h"

#include <glib.h>

#include <cstring>

#include "platform/utf.h"

namespace pv::linuxsys {

namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

std::optional<std::string> NativePath(std::u16string_view path) {
    std::u16string text(path);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\0') return std::nullopt;
        if (IsHighSurrogate(c)) {
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) return std::nullopt;
            ++i;
        } else if (IsLowSurrogate(c)) {
            return std::nullopt;
        } else if (c == u'\\') {
            text[i] = u'/';
        }
    }
    return Utf16ToUtf8(text);
}

std::optional<std::u16string> ProgramPath(std::string_view path) {
    if (path.empty()) return std::u16string();
    // g_utf8_validate with a length refuses NULs, overlong forms and encoded surrogates.
    if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) return std::nullopt;
    if (path.find('\\') != std::string_view::npos) return std::nullopt;
    return Utf8ToUtf16(path);
}

std::u16string ErrorText(int error) {
    // g_strerror gives UTF-8 in any locale and is safe from any thread.
    return Utf8ToUtf16(g_strerror(error));
}

}  // namespace pv::linuxsys
