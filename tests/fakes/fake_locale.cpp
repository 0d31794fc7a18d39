/*
 * A user locale for the tests, shared through one function-static instance. Case mapping runs one
 * code unit at a time, so the output always has the input's length. Each character is tested
 * against fixed offset ranges, single code points and alternating-case ranges, and the first rule
 * that matches wins. The ANSI decoder maps each byte to one UTF-16 unit.
 */
#include "fakes/fake_locale.h"

namespace pv {

template <> ILocale& DefaultService<ILocale>() { return fake::UserLocale(); }

namespace fake {

FakeLocale& UserLocale() {
    static FakeLocale s;
    return s;
}

namespace {

bool In(char16_t c, char16_t lo, char16_t hi) { return c >= lo && c <= hi; }

// Ranges where upper and lower case alternate: upper at the even (or odd) offset.
bool PairedUpper(char16_t c, char16_t lo, char16_t hi, bool upperEven) {
    // With upperEven set, even code points in the range are the upper-case ones and the odd code
    // point after each is its lower case.
    return In(c, lo, hi) && ((c % 2 == 0) == upperEven);
}

struct TPairRange {
    char16_t lo, hi;
    bool upperEven;
};
constexpr TPairRange kPaired[] = {
    {0x0100, 0x012F, true}, {0x0132, 0x0137, true}, {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x0460, 0x0481, true}, {0x048A, 0x04BF, true}, {0x04C1, 0x04CE, false},
    {0x04D0, 0x04FF, true},
};

}  // namespace

// Characters matching no rule come back unchanged.
char16_t SimpleLower(char16_t c) {
    if (In(c, u'A', u'Z') || (In(c, 0x00C0, 0x00DE) && c != 0x00D7)) return c + 0x20;
    if (c == 0x0178) return 0x00FF;
    for (const TPairRange& r : kPaired)
        if (PairedUpper(c, r.lo, r.hi, r.upperEven)) return c + 1;
    if (In(c, 0x0391, 0x03A9) && c != 0x03A2) return c + 0x20;
    if (c == 0x0386) return 0x03AC;
    if (In(c, 0x0388, 0x038A)) return c + 0x25;
    if (c == 0x038C) return 0x03CC;
    if (In(c, 0x038E, 0x038F)) return c + 0x3F;
    if (In(c, 0x0410, 0x042F)) return c + 0x20;
    if (In(c, 0x0400, 0x040F)) return c + 0x50;
    if (In(c, 0xFF21, 0xFF3A)) return c + 0x20;
    return c;
}

char16_t SimpleUpper(char16_t c) {
    if (In(c, u'a', u'z') || (In(c, 0x00E0, 0x00FE) && c != 0x00F7)) return c - 0x20;
    if (c == 0x00FF) return 0x0178;
    for (const TPairRange& r : kPaired)
        if (In(c, r.lo, r.hi) && !PairedUpper(c, r.lo, r.hi, r.upperEven) && In(c - 1, r.lo, r.hi)) return c - 1;
    if (c == 0x03C2) return 0x03A3;
    if (In(c, 0x03B1, 0x03C9)) return c - 0x20;
    if (c == 0x03AC) return 0x0386;
    if (In(c, 0x03AD, 0x03AF)) return c - 0x25;
    if (c == 0x03CC) return 0x038C;
    if (In(c, 0x03CD, 0x03CE)) return c - 0x3F;
    if (In(c, 0x0430, 0x044F)) return c - 0x20;
    if (In(c, 0x0450, 0x045F)) return c - 0x50;
    if (In(c, 0xFF41, 0xFF5A)) return c - 0x20;
    return c;
}

std::u16string FakeLocale::LowerCase(std::u16string_view text) {
    // The counter counts calls, one per string, not one per character.
    ++caseMappings;
    std::u16string out(text);
    for (char16_t& c : out) c = SimpleLower(c);
    return out;
}

std::u16string FakeLocale::UpperCase(std::u16string_view text) {
    ++caseMappings;
    std::u16string out(text);
    for (char16_t& c : out) c = SimpleUpper(c);
    return out;
}

std::u16string FakeLocale::DecodeAnsi(std::string_view bytes) {
    // Windows-1252: Latin-1 except 0x80..0x9F.
    static constexpr char16_t k80[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // A byte below 0x80 or from 0xA0 up becomes the code point of the same value, so 0x41
        // gives U+0041 and 0xE9 gives U+00E9. Bytes from 0x80 to 0x9F are looked up in the table.
        out += (b >= 0x80 && b < 0xA0) ? k80[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

}  // namespace fake
}  // namespace pv
