#include "platform/if_table.h"

namespace pv {

namespace {
void AppendHex(std::u16string& out, std::uint64_t value, int digits) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (i * 4)) & 0xF];
}
}  // namespace

std::u16string GuidToString(const TGuid& g) {
    std::u16string s;
    s.reserve(38);
    s += u'{';
    AppendHex(s, g.Data1, 8);
    s += u'-';
    AppendHex(s, g.Data2, 4);
    s += u'-';
    AppendHex(s, g.Data3, 4);
    s += u'-';
    AppendHex(s, g.Data4[0], 2);
    AppendHex(s, g.Data4[1], 2);
    s += u'-';
    for (int i = 2; i < 8; ++i) AppendHex(s, g.Data4[i], 2);
    s += u'}';
    return s;
}

}  // namespace pv
