// Paths as the program spells them, and the lines of a text.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/text.h"

namespace pv {
namespace {

TEST(Paths, DelimitersAndFolders) {
    EXPECT_EQ(IncludeTrailingPathDelimiter(u""), u"\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter(u"C:\\A"), u"C:\\A\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter(u"C:\\A\\"), u"C:\\A\\");
    EXPECT_EQ(ExtractFilePath(u"C:\\A\\b.exe"), u"C:\\A\\");
    EXPECT_EQ(ExtractFilePath(u"/opt/p/b.exe"), u"/opt/p/");
    EXPECT_EQ(ExtractFilePath(u"C:b.exe"), u"C:");
    EXPECT_EQ(ExtractFilePath(u"b.exe"), u"");
}

TEST(TextLines, SplitAndTrim) {
    const auto lines = SplitLines(u"a\r\nb\nc\rd\r\n\r\ne");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], u"d");
    EXPECT_EQ(lines[4], u"");
    EXPECT_EQ(lines[5], u"e");
    EXPECT_TRUE(SplitLines(u"").empty());
    EXPECT_EQ(SplitLines(u"x\r\n").size(), 1u);
    EXPECT_EQ(TrimText(u"\t\x01 a b \x1F"), u"a b");
    EXPECT_EQ(TrimText(u" \u00A0x "), u"\u00A0x");  // only characters up to the blank are trimmed
}

}  // namespace
}  // namespace pv
