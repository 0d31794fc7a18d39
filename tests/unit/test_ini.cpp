// The INI document of the settings files, integer reading, and safe saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes/fake_files.h"
#include "fakes/fake_locale.h"
#include "platform/errors.h"
#include "platform/utf.h"
#include "settings/ini_document.h"
#include "base/text.h"

namespace pv {
namespace {

// Puts the UTF-16LE byte-order mark (bytes FF FE) before the little-endian text, which gives the
// exact bytes of a whole settings file as the saver writes it and as the readers below expect to
// find it.
std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + EncodeUtf16Le(text); }

// Each test starts from an empty fake disk and default fake locale with only the folder C:\Data
// present; the file at path does not exist until a test adds it. TearDown empties the disk again
// so no file leaks into the next test.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Disk() = fake::FakeFiles{};
        fake::UserLocale() = fake::FakeLocale{};
        fake::Disk().AddDir(u"C:\\Data");
    }
    void TearDown() override { fake::Disk() = fake::FakeFiles{}; }
    // Bound to the object fake::Disk() returns; SetUp assigns a fresh FakeFiles into that same
    // object, so the reference still sees the reset disk.
    fake::FakeFiles& disk = fake::Disk();
    const std::u16string path = u"C:\\Data\\Test.ini";
};

// Decimal with an optional sign, or hex after 0x, 0X or $, with the sign before the prefix. Hex up
// to eight digits wraps into the signed range (0xFFFFFFFF gives -1, $80000000 gives the minimum),
// while decimal outside the 32-bit range is rejected. Any blank, fraction, exponent, empty or
// non-ASCII digit yields the default.
TEST(StrToInt, ReadsAsTheClassicRoutine) {
    struct Case {
        const char16_t* text;
        std::int32_t value;  // 77 is the default, for "not a number"
    } cases[] = {
        {u"0", 0}, {u"1", 1}, {u"2", 2}, {u"-5", -5}, {u"+5", 5}, {u"007", 7},
        {u"0x0", 0}, {u"0X1f", 31}, {u"$1", 1}, {u"$ff", 255}, {u"-$10", -16}, {u"-0x10", -16},
        {u"2147483647", 2147483647}, {u"-2147483648", -2147483647 - 1}, {u"0x7FFFFFFF", 2147483647},
        {u"0xFFFFFFFF", -1}, {u"$80000000", -2147483647 - 1},
        // Not numbers: the default.
        {u"", 77}, {u"yes", 77}, {u"true", 77}, {u"-", 77}, {u"+", 77}, {u"$", 77}, {u"0x", 77},
        {u"1 ", 77}, {u" 1", 77}, {u"1.0", 77}, {u"1e3", 77}, {u"0x1g", 77}, {u"x10", 77}, {u"--1", 77},
        {u"2147483648", 77}, {u"-2147483649", 77}, {u"0x100000000", 77}, {u"99999999999999999999", 77},
        {u"\uFF11", 77},  // a full-width digit is no digit
    };
    for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, 77), c.value) << Utf16ToUtf8(c.text);
}

// The text is read as an integer: zero is false, any other number is true, and text that is no
// number returns the default. So "false" with default true reads as true.
TEST(StrToBool, NonzeroIsTrueAndJunkIsTheDefault) {
    struct Case {
        const char16_t* text;
        bool def, value;
    } cases[] = {
        {u"yes", true, true}, {u"yes", false, false}, {u"", true, true}, {u"", false, false},
        {u"0x0", true, false}, {u"0", true, false}, {u"2", false, true}, {u"$1", false, true},
        {u"-1", false, true}, {u"0x1", false, true}, {u"false", true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToBoolDef(c.text, c.def), c.value) << Utf16ToUtf8(c.text) << " " << c.def;
}

// Lines before the first section are dropped. Section and key names are trimmed, and a key splits
// at its first '='. CR, LF and CRLF all end a line, and "[]" opens a section with an empty name.
TEST_F(IniTest, ParsesLinesAsTheFormSays) {
    TIniDocument doc;
    doc.LoadFromText(
        u"stray=before any section\r\n"
        u"  [ First ]  \r\n"
        u"  Key One  =  value with = inside  \n"
        u"; a comment\r"
        u"\r\n"
        u"   \t  \r\n"
        u"line without equals\r\n"
        u"=empty name\r\n"
        u"[Second]\r\n"
        u"k=\r\n"
        u"[]\r\n"
        u"x=1");
    // First, Second and the empty-named section; the stray line opened none.
    ASSERT_EQ(doc.Sections().size(), 3u);
    EXPECT_EQ(doc.Sections()[0].Name, u"First");
    EXPECT_EQ(doc.ReadString(u"first", u"KEY ONE", u"?"), u"value with = inside");
    // The comment and the blank or whitespace-only lines are not kept in Lines, so a save drops
    // them.
    EXPECT_EQ(doc.Sections()[0].Lines.size(), 3u);  // the key, the plain line, the empty name
    EXPECT_FALSE(doc.Sections()[0].Lines[1].IsKey);
    EXPECT_EQ(doc.Sections()[0].Lines[1].Name, u"line without equals");
    EXPECT_EQ(doc.ReadString(u"First", u"", u"?"), u"empty name");
    EXPECT_EQ(doc.ReadString(u"First", u"line without equals", u"?"), u"?");  // not a key
    EXPECT_EQ(doc.ReadString(u"Second", u"k", u"?"), u"");                   // present but empty
    EXPECT_EQ(doc.ReadString(u"", u"x", u"?"), u"1");
    EXPECT_EQ(doc.ReadString(u"Third", u"k", u"?"), u"?");
    EXPECT_EQ(doc.ReadString(u"First", u"stray", u"?"), u"?");
    // A save writes each header trimmed, each line as name=value with CRLF and the blanks around
    // '=' gone, and an empty line after every section.
    EXPECT_EQ(doc.SaveToText(),
              u"[First]\r\nKey One=value with = inside\r\nline without equals\r\n=empty name\r\n\r\n"
              u"[Second]\r\nk=\r\n\r\n[]\r\nx=1\r\n\r\n");
}

// Only a matching pair of ASCII quotes, the first and the last character of the trimmed value, is
// removed. Blanks inside the pair stay.
TEST_F(IniTest, OnePairOfEnclosingQuotesIsDroppedOnReading) {
    struct Case {
        const char16_t* line;
        const char16_t* value;
    } cases[] = {
        {u"k=\"Deutsch\"", u"Deutsch"},
        {u"k='x'", u"x"},
        {u"k =  \"  padded  \"  ", u"  padded  "},  // blanks inside the marks stay
        {u"k=\"\"", u""},
        {u"k=''", u""},
        {u"k=\"a\"b\"", u"a\"b"},        // only the outer pair goes
        {u"k='\"x\"'", u"\"x\""},
        {u"k=\"\"x\"\"", u"\"x\""},      // doubled marks keep one pair
        {u"k=\"abc", u"\"abc"},          // no closing mark
        {u"k=abc\"", u"abc\""},
        {u"k='x\"", u"'x\""},            // marks of two kinds are no pair
        {u"k=\"x'", u"\"x'"},
        {u"k=\"", u"\""},                // a lone mark opens and closes nothing
        {u"k='", u"'"},
        {u"k=a\"b\"", u"a\"b\""},
        {u"k=\u201Cx\u201D", u"\u201Cx\u201D"},  // typographic marks are text
    };
    // Each case gets a fresh document holding just section S with its one line.
    for (const Case& c : cases) {
        TIniDocument doc;
        doc.LoadFromText(std::u16string(u"[S]\r\n") + c.line + u"\r\n");
        EXPECT_EQ(Utf16ToUtf8(doc.ReadString(u"S", u"k", u"?")), Utf16ToUtf8(c.value)) << Utf16ToUtf8(c.line);
    }

    // Booleans, and single values read from the file, drop them alike; a save keeps the file's
    // text as it was.
    const std::u16string text = u"[S]\r\nb=\"0\"\r\nt='1'\r\nk=\"Deutsch\"\r\n\r\n";
    disk.AddFile(path, Utf16File(text));
    // The quoted "0" reads as 0 once the marks go, so it is false and overrides the default true.
    EXPECT_FALSE(IniReadBool(path, u"S", u"b", true));
    EXPECT_TRUE(IniReadBool(path, u"S", u"t", false));
    EXPECT_EQ(IniReadString(path, u"S", u"k", u"?"), u"Deutsch");
    TIniDocument doc;
    doc.LoadFromFile(path);
    doc.WriteString(u"S", u"other", u"1");
    // Read values lose their quotes, but the stored line text is saved unchanged; the new key goes
    // after the last line of S.
    EXPECT_EQ(doc.SaveToText(), u"[S]\r\nb=\"0\"\r\nt='1'\r\nk=\"Deutsch\"\r\nother=1\r\n\r\n");
}

// Section and key names match case-insensitively, Cyrillic included. Reads and writes use the
// first matching section and, inside it, the first matching key.
TEST_F(IniTest, NamesMatchWithoutRegardToCaseFirstOneServes) {
    TIniDocument doc;
    doc.LoadFromText(u"[{ABCD-ef}]\nOwnIcon=1\nownicon=0\n[{abcd-EF}]\nOwnIcon=2\n[Ключ]\nЗначение=да\n");
    EXPECT_EQ(doc.ReadString(u"{abcd-ef}", u"OWNICON", u""), u"1");
    EXPECT_EQ(doc.ReadString(u"КЛЮЧ", u"значение", u""), u"да");
    // Rewrites only the first OwnIcon of the first matching section. The file's own spelling of
    // both names is kept, and the later ownicon and the second section stay as they were.
    doc.WriteString(u"{ABCD-EF}", u"OWNICON", u"0");
    EXPECT_EQ(doc.SaveToText(), u"[{ABCD-ef}]\r\nOwnIcon=0\r\nownicon=0\r\n\r\n[{abcd-EF}]\r\nOwnIcon=2\r\n\r\n"
                                u"[Ключ]\r\nЗначение=да\r\n\r\n");
}

TEST_F(IniTest, WritesInPlaceOrAppends) {
    TIniDocument doc;
    doc.LoadFromText(u"[A]\nx=1\ny=2\n[B]\nz=3\n");
    doc.WriteString(u"a", u"X", u"10");           // in place, the file's spelling kept
    doc.WriteString(u"A", u"w", u"new");          // at the end of its section
    // CR and LF each become a blank, so "line\r\nbreak" is stored as "line  break" and the file
    // keeps one line per key.
    doc.WriteString(u"C", u"v", u"line\r\nbreak");  // a new section at the end; no line break in a value
    EXPECT_EQ(doc.SaveToText(), u"[A]\r\nx=10\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=3\r\n\r\n[C]\r\nv=line  break\r\n\r\n");
    TIniDocument again;
    // Saving to bytes and loading them back must reproduce the same text.
    again.LoadFromBytes(doc.SaveToBytes());
    EXPECT_EQ(again.SaveToText(), doc.SaveToText());
}

TEST_F(IniTest, SectionLookupsServeTheFirstSectionOfANameAsAWalkInFileOrderWould) {
    // Thousands of sections, each name three times in different cases, plus sections that writes
    // add later; every lookup must find what a walk from the top finds.
    std::u16string text;
    // Spelling 0 keeps the mixed case, 1 lowers every character, 2 uppercases ASCII letters. All
    // three spellings fold to one name.
    const auto name = [](int n, int spelling) {
        std::u16string s = u"{Sect-" + Utf8ToUtf16(std::to_string(n)) + u"-x}";
        for (char16_t& c : s)
            if (spelling == 1) c = fake::SimpleLower(c);
            else if (spelling == 2 && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        return s;
    };
    constexpr int kNames = 1500;
    for (int spelling = 0; spelling < 3; ++spelling)
        for (int n = 0; n < kNames; ++n)
            text += u"[" + name(n, spelling) + u"]\r\nn=" + Utf8ToUtf16(std::to_string(spelling * kNames + n)) + u"\r\n";
    TIniDocument doc;
    doc.LoadFromText(text);
    // Sections added after loading must also be found by later lookups.
    for (int n = 0; n < 50; ++n) doc.WriteString(u"{Added-" + Utf8ToUtf16(std::to_string(n)) + u"}", u"n", u"new");
    // The uppercase spelling still lands in the first section, the mixed-case one, so all three
    // spellings of 7 read "written".
    doc.WriteString(name(7, 2), u"n", u"written");  // in the first section of the name

    // Reference result: scans sections in file order by their folded name and returns the first
    // key spelled exactly "n", or "-".
    const auto walk = [&](std::u16string_view section) -> std::u16string {
        const std::u16string folded = LowerCaseText(section);
        for (const TIniDocument::TSection& s : doc.Sections())
            if (s.Folded == folded)
                for (const TIniDocument::TLine& line : s.Lines)
                    if (line.IsKey && line.Name == u"n") return line.Value;
        return u"-";
    };
    for (int n = 0; n < kNames; n += 7)
        for (int spelling = 0; spelling < 3; ++spelling) {
            const std::u16string expected = n == 7 ? u"written" : Utf8ToUtf16(std::to_string(n));
            ASSERT_EQ(walk(name(n, spelling)), expected);
            // The key is asked for as "N" to check key matching ignores case as well.
            ASSERT_EQ(doc.ReadString(name(n, spelling), u"N", u"-"), expected) << Utf16ToUtf8(name(n, spelling));
        }
    EXPECT_EQ(doc.ReadString(u"{ADDED-49}", u"n", u"-"), u"new");
    // Names run from 0 to 1499, so this section was never made.
    EXPECT_EQ(doc.ReadString(u"{Sect-1500-x}", u"n", u"-"), u"-");

    // A copy finds its own sections; a document loaded again forgets the old ones.
    const TIniDocument copy = doc;
    doc.LoadFromText(u"[Only]\r\nn=1\r\n");
    EXPECT_EQ(copy.ReadString(name(3, 1), u"n", u"-"), u"3");
    EXPECT_EQ(copy.ReadString(u"{added-0}", u"n", u"-"), u"new");
    EXPECT_EQ(doc.ReadString(name(3, 1), u"n", u"-"), u"-");
    EXPECT_EQ(doc.ReadString(u"ONLY", u"n", u"-"), u"1");
    doc.Clear();
    EXPECT_EQ(doc.ReadString(u"Only", u"n", u"-"), u"-");
    doc.WriteString(u"Only", u"n", u"2");
    EXPECT_EQ(doc.SaveToText(), u"[Only]\r\nn=2\r\n\r\n");
}

// Holds must be true exactly when WriteString of that value would leave the saved text unchanged;
// the loop checks both against each other. A value is compared with the text a write would store,
// not with what a read returns.
TEST_F(IniTest, HoldsTellsWhetherAWriteWouldChangeTheDocument) {
    const std::u16string text =
        u"[Sec]\r\nk=1\r\nq=\"Mono\"\r\nk=2\r\nplain line\r\nr=\"\"Mono\"\"\r\nb=\" b \"\r\n[sec]\r\nz=9\r\n";
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        bool holds;
    } cases[] = {
        {u"Sec", u"k", u"1", true},
        {u"SEC", u"K", u"1", true},             // names without regard to case
        {u"Sec", u"k", u"2", false},            // the first key of the name is the one written
        {u"Sec", u"k", u"01", false},           // text, not numbers
        {u"Sec", u"q", u"Mono", false},         // the quotes would go
        {u"Sec", u"q", u"\"Mono\"", false},   // that reads as Mono: it is written in one more pair
        {u"Sec", u"r", u"\"Mono\"", true},
        {u"Sec", u"b", u" b ", true},           // blanks at its ends are kept in quotes
        {u"Sec", u"b", u"b", false},
        {u"Sec", u"z", u"9", false},            // in the second section of the name only
        {u"Sec", u"plain line", u"", false},    // a line without "=" is no key
        {u"Other", u"k", u"1", false},
        {u"Sec", u"new", u"", false},
    };
    // A fresh document per case, since the write at the end of each case changes it.
    for (const Case& c : cases) {
        TIniDocument doc;
        doc.LoadFromText(text);
        const std::u16string before = doc.SaveToText();
        const bool holds = doc.Holds(c.section, c.key, c.value);
        EXPECT_EQ(holds, c.holds) << Utf16ToUtf8(c.section) << " " << Utf16ToUtf8(c.key) << "=" << Utf16ToUtf8(c.value);
        doc.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(doc.SaveToText() == before, holds) << Utf16ToUtf8(c.key) << "=" << Utf16ToUtf8(c.value);
    }
    // A line break is written as a blank, so a value that has one holds the blank's text.
    TIniDocument doc;
    // Two blanks, the text a write of "a\r\nb" would store.
    doc.LoadFromText(u"[S]\r\nv=a  b\r\n");
    EXPECT_TRUE(doc.Holds(u"S", u"v", u"a\r\nb"));
    EXPECT_FALSE(doc.Holds(u"S", u"v", u"a\r\nc"));
}

// Every encoding must yield the same text. The encoding comes from a byte-order mark or, without
// one, from the bytes themselves. The ANSI case needs byte E7 to decode as ç under the fake
// locale.
TEST_F(IniTest, DecodesWhatEditorsWrite) {
    const std::u16string text = u"[Options]\r\nCurLang=Français\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE with mark", Utf16File(text)},
        {"UTF-16LE without mark", EncodeUtf16Le(text)},
        {"UTF-16BE with mark", "\xFE\xFF" + [&] {
             std::string le = EncodeUtf16Le(text);
             for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
             return le;
         }()},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf16ToUtf8(text)},
        {"UTF-8 without mark", Utf16ToUtf8(text)},
        {"ANSI", "[Options]\r\nCurLang=Fran\xE7" "ais\r\n"},
    };
    for (const Case& c : cases) {
        TIniDocument doc;
        doc.LoadFromBytes(c.bytes);
        EXPECT_EQ(doc.ReadString(u"Options", u"CurLang", u"?"), u"Français") << c.name;
    }
}

// A save writes UTF-16LE with a mark and CRLF. It first creates a temporary file and then replaces
// the target from it exactly once, leaving one file in the folder.
TEST_F(IniTest, SaveWritesBomAndCrLfThroughATemporaryFile) {
    TIniDocument doc;
    doc.WriteString(u"Options", u"CurLang", u"English");
    doc.SaveToFile(path);
    ASSERT_TRUE(disk.files.count(path));
    EXPECT_EQ(disk.files[path], Utf16File(u"[Options]\r\nCurLang=English\r\n\r\n"));
    EXPECT_EQ(disk.FilesIn(u"C:\\Data").size(), 1u);  // no temporary file left
    ASSERT_GE(disk.log.size(), 3u);
    EXPECT_EQ(disk.log[0].substr(0, 5), u"temp ");
    EXPECT_EQ(std::count_if(disk.log.begin(), disk.log.end(),
                            [&](const std::u16string& op) { return op.starts_with(u"replace " + path + u" <- "); }),
              1);
}

TEST_F(IniTest, InterruptedSaveLeavesTheOldFileIntact) {
    disk.AddFile(path, Utf16File(u"[Old]\r\nk=v\r\n\r\n"));
    const std::string before = disk.files[path];
    TIniDocument doc;
    // Reads the existing file first, so the save keeps whatever the document does not change.
    doc.LoadForRewrite(path);
    doc.WriteString(u"Old", u"k", u"new");

    // Case 0 makes the replace step fail and case 1 makes writing fail. Either way the call throws
    // EFileError, the old bytes stay, and no temporary file is left.
    for (int fault = 0; fault < 2; ++fault) {
        disk.failReplace = fault == 0;
        disk.failWrites = fault == 1;
        try {
            doc.SaveToFile(path);
            ADD_FAILURE() << "no error";
        } catch (const EFileError& e) {
            // The error names the settings file, not the temporary one.
            EXPECT_NE(e.Message.find(u"\"" + path + u"\""), std::u16string::npos) << Utf16ToUtf8(e.Message);
            EXPECT_EQ(e.Message.find(u".tmp"), std::u16string::npos);
        }
        EXPECT_EQ(disk.files[path], before) << fault;
        EXPECT_EQ(disk.FilesIn(u"C:\\Data"), std::vector<std::u16string>{u"Test.ini"}) << fault;
    }
}

// The folder can hold no temporary file, so an existing writable file is rewritten in place. A
// file that does not exist yet cannot be created there, and a read-only file makes the save throw
// without touching it.
TEST_F(IniTest, ReadOnlyFolderWritesAWritableFileInPlaceOrFails) {
    disk.AddFile(path, Utf16File(u"[A]\r\nk=1\r\n"));
    disk.readOnlyDirs.insert(u"C:\\Data");
    TIniDocument doc;
    doc.WriteString(u"A", u"k", u"2");
    doc.SaveToFile(path);
    EXPECT_EQ(disk.files[path], Utf16File(u"[A]\r\nk=2\r\n\r\n"));

    const std::u16string missing = u"C:\\Data\\New.ini";
    EXPECT_THROW(doc.SaveToFile(missing), EFileError);
    EXPECT_FALSE(disk.FileExists(missing));

    disk.readOnlyFiles.insert(path);
    EXPECT_THROW(doc.SaveToFile(path), EFileError);
    EXPECT_EQ(disk.files[path], Utf16File(u"[A]\r\nk=2\r\n\r\n"));
}

TEST_F(IniTest, UnreadableFileIsNotOverwritten) {
    disk.AddFile(path, Utf16File(u"[Keep]\r\nthis=1\r\n"));
    disk.unreadable.insert(path);
    TIniDocument doc;
    // Refuses to load a file it cannot read, so a later save cannot overwrite it with an empty
    // document. An absent file just loads as empty.
    EXPECT_THROW(doc.LoadForRewrite(path), EFileError);
    doc.LoadForRewrite(u"C:\\Data\\Absent.ini");  // absent: simply empty
    EXPECT_TRUE(doc.Sections().empty());
}

// IniReadString and IniReadBool read the file on every call, so a change on disk shows at once. A
// missing file gives the default, and "yes", being no number, gives the default too.
TEST_F(IniTest, SingleValuesComeFromTheFileOnDiskEachTime) {
    EXPECT_EQ(IniReadString(path, u"S", u"k", u"def"), u"def");
    EXPECT_FALSE(disk.FileExists(path));  // a read creates nothing
    disk.AddFile(path, Utf16File(u"[S]\r\nk = one \r\nb=0x0\r\n"));
    EXPECT_EQ(IniReadString(path, u"s", u"K", u"def"), u"one");
    EXPECT_FALSE(IniReadBool(path, u"S", u"b", true));
    disk.files[path] = Utf16File(u"[S]\r\nk=two\r\nb=yes\r\n");
    EXPECT_EQ(IniReadString(path, u"S", u"k", u"def"), u"two");
    EXPECT_TRUE(IniReadBool(path, u"S", u"b", true));
    EXPECT_FALSE(IniReadBool(path, u"S", u"b", false));
}

}  // namespace
}  // namespace pv
