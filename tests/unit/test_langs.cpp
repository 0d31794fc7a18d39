// The language table, its file and the locale case helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "fakes/fake_files.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_platform.h"
#include "platform/utf.h"
#include "settings/language_table.h"
#include "settings/number_format.h"
#include "base/text.h"
#include "settings/text_ids.h"
#include "settings/user_language.h"

namespace pv {
namespace {

std::string Utf16Be(std::u16string_view text) {
    std::string le = EncodeUtf16Le(text);
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return le;
}

class LangsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Disk() = fake::FakeFiles{};
        fake::UserLocale() = fake::FakeLocale{};
        savedExe = fake::Application().exePath;
        fake::Application().exePath = u"C:\\Apps\\Pulsivo\\Pulsivo.exe";
        fake::Disk().AddDir(u"C:\\Apps\\Pulsivo");
    }
    void TearDown() override {
        FreeLangTable();
        fake::Disk() = fake::FakeFiles{};
        fake::Application().exePath = savedExe;
    }
    void Load(const std::string& bytes) {
        fake::Disk().AddFile(u"C:\\Apps\\Pulsivo\\PvoLangs.ini", bytes);
        LoadLangTable();
    }
    std::vector<std::u16string> List() {
        std::vector<std::u16string> list{u"left over"};
        GetLangList(list);
        return list;
    }
    std::u16string savedExe;
};

TEST_F(LangsTest, EncodingByByteOrderMark) {
    const std::u16string text = u"[Русский]\r\n0=Русский\r\n21=Язык\r\n[Français]\r\n0=Français\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* language;
        const char16_t* id0;
    } cases[] = {
        {"UTF-16LE", "\xFF\xFE" + EncodeUtf16Le(text), u"Русский", u"Русский"},
        {"UTF-16BE", "\xFE\xFF" + Utf16Be(text), u"русский", u"Русский"},
        {"UTF-8", "\xEF\xBB\xBF" + Utf16ToUtf8(text), u"РУССКИЙ", u"Русский"},
        // Without a mark the ANSI code page (here Windows-1252) decodes every byte, even UTF-8.
        {"ANSI", "[Fran\xE7" "ais]\n0=Fran\xE7" "ais \x80\n", u"français", u"Français €"},
        {"ANSI read from UTF-8 bytes", "[Fran\xC3\xA7" "ais]\n0=x\n", u"FranÃ§ais", u"x"},
    };
    for (const Case& c : cases) {
        Load(c.bytes);
        EXPECT_EQ(Utf16ToUtf8(GetLangText(c.language, 0)), Utf16ToUtf8(c.id0)) << c.name;
    }
}

TEST_F(LangsTest, LinesKeysAndValues) {
    Load("\xEF\xBB\xBF"
         "0=before any section\r\n"
         "; comment\r\n"
         "  [ English ]  \r\n"
         "  1  =  Pulsivo  \n"
         "007=seven with zeros\r"
         "8=a = b == c\r\n"
         "9=\r\n"
         "10 = first\r\n"
         "10 = second\r\n"
         "no equals here\r\n"
         ";11=commented\r\n"
         "+12=signed\r\n"
         "65535=last id\r\n"
         "65536=too big\r\n"
         "[Deutsch]\r\n"
         "1=Pulsivo DE");
    EXPECT_EQ(GetLangText(u"English", 1), u"Pulsivo");
    EXPECT_EQ(GetLangText(u"English", 7), u"");            // "007" is no id
    EXPECT_EQ(GetLangText(u"English", 8), u"a = b == c");  // the value holds "="
    EXPECT_EQ(GetLangText(u"English", 9), u"");
    EXPECT_EQ(GetLangText(u"English", 10), u"first");
    EXPECT_EQ(GetLangText(u"English", 11), u"");
    EXPECT_EQ(GetLangText(u"English", 12), u"");
    EXPECT_EQ(GetLangText(u"English", 65535), u"last id");
    EXPECT_EQ(GetLangText(u"English", 0), u"");  // the line before the first section
    EXPECT_EQ(GetLangText(u"Deutsch", 1), u"Pulsivo DE");
    EXPECT_EQ(GetLangText(u"Deutsch", 8), u"");  // no fallback to another language
    EXPECT_EQ(GetLangText(u"Klingon", 1), u"");
    EXPECT_EQ(List(), (std::vector<std::u16string>{u"English", u"Deutsch"}));
}

TEST_F(LangsTest, LanguageNamesMatchWithoutRegardToCase) {
    Load("\xFF\xFE" + EncodeUtf16Le(u"[english]\r\n1=lower\r\n[Ελληνικά]\r\n1=Γειά\r\n[ENGLISH]\r\n1=upper\r\n2=two\r\n"));
    EXPECT_EQ(GetLangText(u"English", 1), u"lower");
    EXPECT_EQ(GetLangText(u"ΕΛΛΗΝΙΚΆ", 1), u"Γειά");
    // The second section of the same name adds what the first lacks; it is listed once.
    EXPECT_EQ(GetLangText(u"English", 2), u"two");
    EXPECT_EQ(List(), (std::vector<std::u16string>{u"english", u"Ελληνικά"}));
}

TEST_F(LangsTest, SwitchingLanguagesServesEachOne) {
    Load("[A]\n1=a\n[B]\n1=b\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetLangText(u"A", 1), u"a");
        EXPECT_EQ(GetLangText(u"b", 1), u"b");
        EXPECT_EQ(GetLangText(u"C", 1), u"");
    }
    // Texts of one language in a row need no more case mapping after the first.
    const int before = fake::UserLocale().caseMappings;
    for (int i = 0; i < 100; ++i) GetLangText(u"A", static_cast<TTextId>(i));
    EXPECT_EQ(fake::UserLocale().caseMappings, before + 1);
    // A reload forgets the languages of the old file.
    Load("[C]\n1=c\n");
    EXPECT_EQ(GetLangText(u"A", 1), u"");
    EXPECT_EQ(GetLangText(u"C", 1), u"c");
}

TEST_F(LangsTest, MissingOrEmptyFileGivesAnEmptyTable) {
    LoadLangTable();
    EXPECT_EQ(GetLangText(u"English", 1), u"");
    EXPECT_TRUE(List().empty());
    for (const std::string& bytes : {std::string(), std::string("\xFF\xFE"), std::string("\xFE\xFF\x00", 3),
                                    std::string("\xEF\xBB\xBF[")}) {
        Load(bytes);
        EXPECT_TRUE(List().empty());
    }
    FreeLangTable();
    EXPECT_EQ(GetLangText(u"English", 1), u"");  // freed: texts are empty, nothing breaks
}

TEST_F(LangsTest, CaseHelpersKeepTheLength) {
    EXPECT_EQ(UpperCaseText(u"{4d36e972-e325-11ce-bfc1-08002be10318}"), u"{4D36E972-E325-11CE-BFC1-08002BE10318}");
    EXPECT_EQ(LowerCaseText(u""), u"");
    EXPECT_EQ(UpperCaseText(u""), u"");
    EXPECT_EQ(LowerCaseText(u"ÄÖÜ Straße ŁÓDŹ"), u"äöü straße łódź");
    EXPECT_EQ(UpperCaseText(u"straße"), u"STRAßE");  // one character stays one character
    const int before = fake::UserLocale().caseMappings;
    LowerCaseText(u"");
    EXPECT_EQ(fake::UserLocale().caseMappings, before);  // empty text needs no mapping
}

// The language file that ships beside the executable.
TEST_F(LangsTest, ShippedFileServesEveryTextInEveryLanguage) {
    std::ifstream in(PV_SOURCE_DIR "/data/PvoLangs.ini", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(bytes.starts_with("\xFF\xFE"));
    Load(bytes);
    const std::vector<std::u16string> languages = List();
    ASSERT_GE(languages.size(), 10u);
    EXPECT_EQ(languages[0], u"English");
    std::vector<std::u16string> ownNames;
    for (const std::u16string& language : languages) {
        const std::string name = Utf16ToUtf8(language);
        for (TTextId id = 0; id <= kTextTiBPerSec + 1; ++id) {
            const bool used = id != 12 && id != 13 && id != 14 && id != 33 && id != 34 && id <= kTextTiBPerSec;
            EXPECT_EQ(!GetLangText(language, id).empty(), used) << name << " " << id;
        }
        ownNames.push_back(GetLangText(language, kTextLanguageName));
        // Speed units are pattern text: they must come out as written.
        const TNumberFormat fmt;
        EXPECT_EQ(FormatSpeed(language, 1500, fmt), u"1.500 " + GetLangText(language, kTextKbitPerSec)) << name;
        EXPECT_EQ(FormatSpeed(language, 1500000, fmt), u"1.5 " + GetLangText(language, kTextMbitPerSec)) << name;
        EXPECT_EQ(FormatSpeed(language, 1500000000, fmt), u"1.5 " + GetLangText(language, kTextGbitPerSec)) << name;
    }
    std::sort(ownNames.begin(), ownNames.end());
    EXPECT_EQ(std::adjacent_find(ownNames.begin(), ownNames.end()), ownNames.end());  // each its own name
}

// The first start's language from the user's locales: the first whose language the file holds,
// spelled as the file spells it.
TEST_F(LangsTest, FirstStartLanguageFromTheUserLocales) {
    LangTable().LoadFromText(
        u"[English]\n0=English\n[german]\n0=Deutsch\n[French]\n0=Fran\u00E7ais\n"
        u"[Chinese (Simplified)]\n0=A\n[Chinese (Traditional)]\n0=B\n[Portuguese]\n0=Portugu\u00EAs\n"
        u"[Norwegian]\n0=Norsk\n");
    struct Case {
        std::vector<std::u16string> Locales;
        std::u16string Language;
    };
    const Case cases[] = {
        {{}, u""},
        {{u"de_DE"}, u"german"},  // the file's spelling
        {{u"DE-at"}, u"german"},
        {{u"fr"}, u"French"},
        {{u"en_GB"}, u"English"},
        // The first language the file holds wins, in the user's order.
        {{u"cs_CZ", u"fr_CA", u"de_DE"}, u"French"},
        {{u"de_CH", u"fr_FR"}, u"german"},
        {{u"xx", u"", u"_", u"en_US"}, u"English"},
        {{u"ja_JP", u"ko_KR"}, u""},
        // Chinese: the script named, else the regions that write traditional characters.
        {{u"zh_CN"}, u"Chinese (Simplified)"},
        {{u"zh"}, u"Chinese (Simplified)"},
        {{u"zh_SG"}, u"Chinese (Simplified)"},
        {{u"zh_TW"}, u"Chinese (Traditional)"},
        {{u"zh_HK"}, u"Chinese (Traditional)"},
        {{u"zh_Hant"}, u"Chinese (Traditional)"},
        {{u"zh_Hans_HK"}, u"Chinese (Simplified)"},
        // A regional variant falls back to the language the file has.
        {{u"pt_BR"}, u"Portuguese"},
        {{u"nb_NO"}, u"Norwegian"},
        {{u"nn"}, u"Norwegian"},
        // Not a language code, though its letters start like one.
        {{u"english"}, u""},
        {{u"d"}, u""},
    };
    for (const Case& c : cases) {
        std::string locales;
        for (const std::u16string& l : c.Locales) locales += Utf16ToUtf8(l) + " ";
        EXPECT_EQ(LanguageForLocales(c.Locales, LangTable()), c.Language) << locales;
    }
    // A file with the regional variant serves it before the language.
    LangTable().LoadFromText(u"[Portuguese]\n0=P\n[Portuguese (Brazil)]\n0=B\n");
    EXPECT_EQ(LanguageForLocales({u"pt_BR"}, LangTable()), u"Portuguese (Brazil)");
    EXPECT_EQ(LanguageForLocales({u"pt_PT"}, LangTable()), u"Portuguese");
    // An empty table holds no language.
    LangTable().Clear();
    EXPECT_EQ(LanguageForLocales({u"en_US"}, LangTable()), u"");
}

TEST(TextIds, OnlyPlainDecimal) {
    struct Case {
        const char16_t* key;
        bool ok;
        TTextId id;
    } cases[] = {
        {u"0", true, 0}, {u"7", true, 7}, {u"47", true, 47}, {u"65535", true, 65535}, {u"007", false, 0},
        {u"00", false, 0}, {u"", false, 0}, {u"65536", false, 0}, {u"123456", false, 0}, {u"-1", false, 0},
        {u"+1", false, 0}, {u"1a", false, 0}, {u"\uFF17", false, 0}, {u"0x7", false, 0},
    };
    for (const Case& c : cases) {
        TTextId id = 9999;
        EXPECT_EQ(ParseTextId(c.key, id), c.ok) << Utf16ToUtf8(c.key);
        if (c.ok) EXPECT_EQ(id, c.id) << Utf16ToUtf8(c.key);
    }
}

}  // namespace
}  // namespace pv
