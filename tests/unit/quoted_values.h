#pragma once
// Text values that reading a settings file would change if they were written as they are: quotes
// around them, blanks at their ends. Each must read back exactly as it was set, through every
// path that writes a settings file.
#include <string_view>

namespace pv::test {

inline constexpr std::u16string_view kValuesThatMustRoundTrip[] = {
    u"'Retro'",   // a folder name in apostrophes
    u"\"x\"",     // in double quotes
    u"''",        // nothing but a pair of quotes
    u"\"\"",
    u"'",         // one quote alone
    u"\"",
    u"a'b'",      // quotes that do not enclose it
    u"'x\"",      // quotes that do not match
    u"\"'x'\"",   // two pairs
    u"''x''",
    u"'x' ",      // a pair of quotes and a blank after it
    u" x",        // blanks at an end
    u"x ",
    u"\tx\t",
    u" ",
    u"",
    u"plain",
    u"a = b ; c",
};

}  // namespace pv::test
