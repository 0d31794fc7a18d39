#include "netmon/guid_map.h"

namespace pv {

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;  // lower-case digits do not make the registry form
}

// Reads `digits` hexadecimal digits at `pos`.
bool ReadHex(std::u16string_view s, std::size_t pos, int digits, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(s[pos + static_cast<std::size_t>(i)]);
        if (d < 0) return false;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return true;
}

}  // namespace

std::optional<TGuid> GuidFromKey(std::u16string_view key) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (key.size() != 38 || key[0] != u'{' || key[37] != u'}' || key[9] != u'-' || key[14] != u'-' ||
        key[19] != u'-' || key[24] != u'-')
        return std::nullopt;
    TGuid g;
    std::uint64_t v = 0;
    if (!ReadHex(key, 1, 8, v)) return std::nullopt;
    g.Data1 = static_cast<std::uint32_t>(v);
    if (!ReadHex(key, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(key, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(key, kBytePos[i], 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

}  // namespace pv
