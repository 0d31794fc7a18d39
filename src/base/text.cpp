/*
 * Text helpers for the settings and language files: trimming, line splitting, UTF-16 byte
 * conversion, decoding by byte-order mark, and the locale's case mapping. DecodeByBom picks a
 * decoder from the leading bytes and hands the rest to DecodeUtf16, a UTF-8 converter or the
 * locale's ANSI decoder. The case functions go through the locale service and return the input
 * unchanged when the mapped text has a different length.
 */
#include "base/text.h"

#include "platform/locale.h"
#include "platform/utf.h"

namespace pv {

std::u16string_view TrimText(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ') ++b;
    while (e > b && s[e - 1] <= u' ') --e;
    return s.substr(b, e - b);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one line end, so "a\r\nb" gives "a" and "b", while "a\r\rb" gives
            // "a", "" and "b".
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Text that does not end in a line end keeps its tail as the last line; an empty text gives no
    // lines.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out(bytes.size() / 2, u'\0');  // an odd last byte is no character
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 0x41 0x00 give U+0041 in little-endian order and U+4100 in big-endian order.
        out[i] = static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    }
    return out;
}

std::string EncodeUtf16Le(std::u16string_view text) {
    std::string out(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
}

std::u16string DecodeByBom(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
    return Locale().DecodeAnsi(bytes);
}

namespace {
// The mapping keeps the length; a service that broke that would misplace every later character.
std::u16string SameLengthOr(std::u16string mapped, std::u16string_view original) {
    if (mapped.size() != original.size()) return std::u16string(original);
    return mapped;
}
}  // namespace

std::u16string LowerCaseText(std::u16string_view text) {
    // Empty input returns at once, without calling the locale.
    if (text.empty()) return {};
    return SameLengthOr(Locale().LowerCase(text), text);
}

std::u16string UpperCaseText(std::u16string_view text) {
    if (text.empty()) return {};
    return SameLengthOr(Locale().UpperCase(text), text);
}

}  // namespace pv
