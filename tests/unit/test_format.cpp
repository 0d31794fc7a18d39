// Speed and amount formatting, and the number-pattern language under it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "fakes/fake_locale.h"
#include "platform/utf.h"
#include "settings/language_table.h"
#include "settings/number_format.h"

namespace pv {
namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

struct OracleRow {
    const char16_t* pattern;
    std::uint64_t numerator, denominator;
    const char16_t* thousands;
    const char16_t* decimal;
    const char16_t* expected;
    const char16_t* oracle;  // non-empty where the oracle rounded a tie toward zero
};

const OracleRow kOracle[] = {
#include "format_oracle_table.inc"
};

// Every pattern of the table (the program's three patterns with many unit texts holding pattern
// characters, and other patterns of the language) gives the text that Free Pascal's FormatFloat
// gives, under four pairs of separators.
TEST(FormatFloatExact, MatchesTheReferenceTable) {
    int ties = 0;
    for (const OracleRow& row : kOracle) {
        const TNumberFormat fmt{row.thousands, row.decimal};
        EXPECT_EQ(U8(FormatFloatExact(row.pattern, row.numerator, row.denominator, fmt)), U8(row.expected))
            << "pattern \"" << U8(row.pattern) << "\" value " << row.numerator << "/" << row.denominator
            << " separators \"" << U8(row.thousands) << "\" \"" << U8(row.decimal) << "\"";
        if (row.oracle[0] != 0) {
            // The exact rule wins over the oracle's floating point on a tie.
            EXPECT_NE(std::u16string(row.oracle), std::u16string(row.expected));
            ++ties;
        }
    }
    // The generator keeps the oracle's text only where it lost a tie to binary rounding; with
    // extended precision that has not happened for these values. A table row that says otherwise
    // is checked above.
    RecordProperty("oracle_ties_overruled", ties);
}

// Ties at the rounding position go away from zero, also where binary floating point holds the
// quotient just below the tie (1.15 is 1.149999... as a double).
TEST(FormatFloatExact, RoundsExactTiesAwayFromZero) {
    const TNumberFormat fmt;
    struct Case {
        const char16_t* pattern;
        std::uint64_t n, d;
        const char16_t* text;
    } cases[] = {
        {u"#,#0.0 ", 1150000, 1000000, u"1.2 "},          // double 1.15 < 1.15
        {u"#,#0.0 ", 1050000, 1000000, u"1.1 "},          // double 1.05 > 1.05 would agree anyway
        {u"#,##0.00 ", 1152, 1024, u"1.13 "},             // 1.125 exactly
        {u"#,##0.00 ", 1029, 1024, u"1.00 "},             // 1.0048828125: first dropped digit 4
        {u"0.00", 1005, 1000, u"1.01"},                   // double 1.005 < 1.005
        {u"0.000", 2675, 1000, u"2.675"},
        {u"0.00", 2675, 1000, u"2.68"},                   // double 2.675 < 2.675
        {u"#,#0.0 ", 999950000, 1000000, u"1,000.0 "},    // carries into a new digit and group
        {u"0", 5, 10, u"1"},
        {u"0", 4, 10, u"0"},
        {u"0.0E+00", 125, 1, u"1.3E+02"},
        {u"0.00", 5, 1000, u"0.01"},
        {u"0.00", 4999, 1000000, u"0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(FormatFloatExact(c.pattern, c.n, c.d, fmt)), U8(c.text)) << U8(c.pattern) << " " << c.n << "/" << c.d;
}

TEST(FormatFloatExact, SeparatorsMayBeLongerOrEmpty) {
    EXPECT_EQ(FormatFloatExact(u"#,##0.00", 123456789, 100, {u"\u202F", u","}), u"1\u202F234\u202F567,89");
    EXPECT_EQ(FormatFloatExact(u"#,##0.00", 123456789, 100, {u"", u"."}), u"1234567.89");
    EXPECT_EQ(FormatFloatExact(u"#,##0.00", 123456789, 100, {u"'", u"<>"}), u"1'234'567<>89");
}

TEST(FormatFloatExact, OddPatternsDoNotBreak) {
    const TNumberFormat fmt;
    // More than three sections: the rest is ignored.
    EXPECT_EQ(FormatFloatExact(u"0.0;a;b;c;d", 15, 10, fmt), u"1.5");
    EXPECT_EQ(FormatFloatExact(u"0.0;a;z;c;d", 0, 10, fmt), u"z");
    // An empty zero section shows the plain number; an unterminated quote runs to the end.
    EXPECT_EQ(FormatFloatExact(u"0.0;;", 0, 1, fmt), u"0");
    EXPECT_EQ(FormatFloatExact(u"0.0 'abc", 15, 10, fmt), u"1.5 abc");
    // No placeholder at all: the text alone. A zero denominator counts as one.
    EXPECT_EQ(FormatFloatExact(u"kbit/s", 1234, 1000, fmt), u"kbit/s");
    EXPECT_EQ(FormatFloatExact(u"0", 7, 0, fmt), u"7");
    // A very long run of placeholders keeps 18 significant digits.
    EXPECT_EQ(FormatFloatExact(u"0.000000000000000000000000000000", 1, 3, fmt), u"0.333333333333333333000000000000");
    EXPECT_EQ(FormatFloatExact(u"0", std::numeric_limits<std::uint64_t>::max(), 1, fmt), u"18446744073709551600");
    EXPECT_EQ(FormatFloatExact(u"0.000000000000000000000", 5368709121, 1073741824, fmt), u"5.000000000931322570000");
}

class FormatTexts : public ::testing::Test {
protected:
    void SetUp() override {
        LangTable().LoadFromText(
            u"[English]\n29=bit/s\n30=kbit/s\n31=Mbit/s\n32=Gbit/s\n35=B\n36=KB\n37=MB\n38=GB\n39=TB\n"
            u"49=B/s\n50=KB/s\n51=MB/s\n52=GB/s\n53=TB/s\n"
            u"[Odd]\n30=k.b#\n31='0.0'x\n32=;neg\n35=0,#\n36=0.0 KiB\n");
        fake::UserLocale() = fake::FakeLocale{};
    }
    void TearDown() override {
        LangTable().Clear();
        fake::UserLocale() = fake::FakeLocale{};
    }
};

TEST_F(FormatTexts, SpeedsAndSizesWithCommaAndPoint) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        bool speed;
        std::uint64_t value;
        const char16_t* text;
    } cases[] = {
        {true, 0, u"0 bit/s"},
        {true, 999, u"999 bit/s"},
        {true, 1000, u"1.000 kbit/s"},
        {true, 1000 * 1000 - 1, u"999.999 kbit/s"},
        {true, 1000 * 1000, u"1.0 Mbit/s"},
        {true, 1150000, u"1.2 Mbit/s"},
        {true, 1000ull * 1000 * 1000 - 1, u"1,000.0 Mbit/s"},
        {true, 1000ull * 1000 * 1000, u"1.0 Gbit/s"},
        {true, 10ull * 1000 * 1000 * 1000, u"10.0 Gbit/s"},
        {true, kMax, u"18,446,744,073.7 Gbit/s"},
        {false, 0, u"0 B"},
        {false, 1023, u"1023 B"},
        {false, 1024, u"1.00 KB"},
        {false, 1152, u"1.13 KB"},
        {false, 1048575, u"1,024.00 KB"},
        {false, 1048576, u"1.00 MB"},
        {false, 1024ull * 1024 * 1024, u"1.00 GB"},
        {false, 1024ull * 1024 * 1024 * 1024, u"1.00 TB"},
        {false, kMax, u"16,777,216.00 TB"},
    };
    for (const Case& c : cases) {
        const std::u16string text = c.speed ? FormatSpeed(u"English", c.value) : FormatSize(u"English", c.value);
        EXPECT_EQ(U8(text), U8(c.text)) << (c.speed ? "FormatSpeed " : "FormatSize ") << c.value;
    }
}

// Rates follow the amounts: 1024-based units with two decimals when amounts are rounded, else the
// exact count with grouped digits; the units are those of rates.
TEST_F(FormatTexts, RatesInTheStyleOfTheAmounts) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t value;
        const char16_t* rounded;
        const char16_t* exact;
    } cases[] = {
        {0, u"0 B/s", u"0 B/s"},
        {1023, u"1023 B/s", u"1 023 B/s"},
        {1024, u"1.00 KB/s", u"1 024 B/s"},
        {1152, u"1.13 KB/s", u"1 152 B/s"},
        {1048575, u"1,024.00 KB/s", u"1 048 575 B/s"},
        {1048576, u"1.00 MB/s", u"1 048 576 B/s"},
        {125000000, u"119.21 MB/s", u"125 000 000 B/s"},  // a busy gigabit link
        {1024ull * 1024 * 1024, u"1.00 GB/s", u"1 073 741 824 B/s"},
        {1024ull * 1024 * 1024 * 1024, u"1.00 TB/s", u"1 099 511 627 776 B/s"},
        {kMax, u"16,777,216.00 TB/s", u"18 446 744 073 709 551 615 B/s"},
    };
    const TNumberFormat fmt;
    for (const Case& c : cases) {
        EXPECT_EQ(U8(FormatRate(u"English", c.value, true, fmt)), U8(c.rounded)) << c.value;
        EXPECT_EQ(U8(FormatRate(u"English", c.value, false, fmt)), U8(c.exact)) << c.value;
    }
    // The unit is shown as it is, like an amount's; a missing one leaves the blank.
    EXPECT_EQ(FormatRate(u"Klingon", 2048, true, fmt), u"2.00 ");
    EXPECT_EQ(FormatRate(u"Klingon", 2048, false, fmt), u"2 048 ");
    const TNumberFormat german{u".", u","};
    EXPECT_EQ(FormatRate(u"English", 1048575, true, german), u"1.024,00 KB/s");
}

TEST_F(FormatTexts, LocaleSeparatorsAreUsed) {
    fake::UserLocale().thousandSeparator = u".";
    fake::UserLocale().decimalSeparator = u",";
    EXPECT_EQ(FormatSpeed(u"English", 1000ull * 1000 * 1000 - 1), u"1.000,0 Mbit/s");
    EXPECT_EQ(FormatSize(u"English", 1048575), u"1.024,00 KB");
    EXPECT_EQ(GroupDigits(1234567), u"1 234 567");  // never the locale's
}

// A speed unit is part of the pattern, so its pattern characters act on the number; an amount's
// unit is shown as it is.
TEST_F(FormatTexts, SpeedUnitIsPatternTextSizeUnitIsNot) {
    EXPECT_EQ(FormatSpeed(u"Odd", 1500), u"1.500 kb");             // "." and "#" are not shown
    EXPECT_EQ(FormatSpeed(u"Odd", 2500000), u"2.5 0.0x");          // quoted text stays
    EXPECT_EQ(FormatSpeed(u"Odd", 2500000000), u"2.5 ");           // ";" starts the negative section
    EXPECT_EQ(FormatSize(u"Odd", 100), u"100 0,#");
    EXPECT_EQ(FormatSize(u"Odd", 1536), u"1.50 0.0 KiB");
}

TEST_F(FormatTexts, MissingUnitsLeaveTheBlank) {
    EXPECT_EQ(FormatSpeed(u"Klingon", 5), u"5 ");
    EXPECT_EQ(FormatSpeed(u"Klingon", 1000000), u"1.0 ");
    EXPECT_EQ(FormatSize(u"Klingon", 1024), u"1.00 ");
    EXPECT_EQ(FormatSize(u"Klingon", 1023), u"1023 ");
}

TEST(GroupDigits, GroupsOfThreeWithOneBlank) {
    struct Case {
        std::uint64_t value;
        const char16_t* text;
    } cases[] = {
        {0, u"0"}, {7, u"7"}, {999, u"999"}, {1000, u"1 000"}, {123456, u"123 456"}, {1234567, u"1 234 567"},
        {100000000, u"100 000 000"}, {std::numeric_limits<std::uint64_t>::max(), u"18 446 744 073 709 551 615"},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(GroupDigits(c.value)), U8(c.text)) << c.value;
}

}  // namespace
}  // namespace pv
