#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "platform/linux/glib_handles.h"
#include "platform/linux/locale.h"
#include "platform/locale.h"
#include "environment_scope.h"

// glibc's newlocale does not free the search path it builds from LOCPATH, which only these tests set.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace pv {
namespace {

TEST(LinuxLocale, CaseMappingOverUnicode) {
    struct Case {
        std::u16string Text;
        std::u16string Lower;
        std::u16string Upper;
    };
    const Case cases[] = {
        {u"Ethernet 2", u"ethernet 2", u"ETHERNET 2"},
        {u"ÄÖÜ äöü Éé", u"äöü äöü éé", u"ÄÖÜ ÄÖÜ ÉÉ"},
        {u"ΣΑΣ σας", u"σασ σας", u"ΣΑΣ ΣΑΣ"},
        {u"Привет", u"привет", u"ПРИВЕТ"},
        // Mappings that would change the length keep the character (ß has no one-letter capital).
        {u"Straße", u"straße", u"STRAßE"},
        {u"İstanbul", u"istanbul", u"İSTANBUL"},
        // Outside the basic plane: Deseret letters are two UTF-16 units each way.
        {u"\U00010400\U00010428", u"\U00010428\U00010428", u"\U00010400\U00010400"},
        // Lone surrogates stay as they are, also at the ends and next to letters.
        {u"\xD800" u"a\xDC00", u"\xD800" u"a\xDC00", u"\xD800" u"A\xDC00"},
        {u"B\xDBFF", u"b\xDBFF", u"B\xDBFF"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Locale().LowerCase(c.Text), c.Lower);
        EXPECT_EQ(Locale().UpperCase(c.Text), c.Upper);
    }
}

// Every UTF-16 unit on its own, and every supplementary code point: the result keeps the length.
TEST(LinuxLocale, CaseMappingKeepsTheLength) {
    std::u16string all;
    for (char32_t c = 1; c < 0x10000; ++c) all += static_cast<char16_t>(c);
    for (char32_t c = 0x10000; c < 0x110000; ++c) {
        all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    EXPECT_EQ(Locale().LowerCase(all).size(), all.size());
    EXPECT_EQ(Locale().UpperCase(all).size(), all.size());
}

TEST(LinuxLocale, DecodesWindows1252) {
    struct Case {
        std::string Bytes;
        std::u16string Text;
    };
    const Case cases[] = {
        {"Netzwerk", u"Netzwerk"},
        {"\x80 \x85 \x8A \x91quoted\x92 \x93\x94 \x96 \x97 \x99 \x9F", u"€ … Š ‘quoted’ “” – — ™ Ÿ"},
        {"Gr\xFC\xDF" "e \xE9\xE8 \xA0\xA9\xFF", u"Grüße éè \u00A0©ÿ"},
        // The five bytes the code page leaves undefined: the C1 controls, as Windows decodes them.
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(Locale().DecodeAnsi(c.Bytes), c.Text) << c.Bytes;
}

TEST(LinuxLocale, DecodesSeparatorsOfTheLocaleCharset) {
    struct Case {
        const char* Text;
        const char* Charset;
        std::u16string Decoded;
    };
    const Case cases[] = {
        {".", "UTF-8", u"."},
        {"\xE2\x80\xAF", "UTF-8", u"\u202F"},
        {"\x92", "CP1252", u"’"},
        {"\xA0", "ISO-8859-1", u"\u00A0"},
        {"\xFF", "UTF-8", u""},  // broken: nothing rather than garbage
        {"", "ANSI_X3.4-1968", u""},
        {",", nullptr, u","},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::DecodeLocaleText(c.Text, c.Charset), c.Decoded) << c.Text;
}

// Locales compiled for the test into a folder of its own (LOCPATH), from the system's sources.
class LinuxLocaleSeparators : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder_ = g_dir_make_tmp("pulsivo-locales-XXXXXX", nullptr);
        if (Folder_ == nullptr) return;
        struct Compiled {
            const char* Source;
            const char* Charset;
        };
        for (const Compiled locale : {Compiled{"de_DE", "UTF-8"}, Compiled{"fr_FR", "UTF-8"}, Compiled{"de_CH", "CP1252"}}) {
            const char* name = locale.Source;
            const std::string target = std::string(Folder_) + "/" + name + "." + locale.Charset;
            // -c: letters of other categories that the character set lacks do not stop it.
            const gchar* argv[] = {"localedef", "-c", "-i", name, "-f", locale.Charset, target.c_str(), nullptr};
            gint status = 0;
            if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                              static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                       G_SPAWN_STDERR_TO_DEV_NULL),
                              nullptr, nullptr, nullptr, nullptr, &status, nullptr) ||
                !g_file_test(target.c_str(), G_FILE_TEST_IS_DIR)) {
                Missing_ = name;
                return;
            }
        }
    }
    static void TearDownTestSuite() {
        if (Folder_ == nullptr) return;
        const gchar* argv[] = {"rm", "-rf", "--", Folder_, nullptr};
        g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
        g_free(Folder_);
        Folder_ = nullptr;
    }
    void SetUp() override {
        if (Folder_ == nullptr || !Missing_.empty()) GTEST_SKIP() << "cannot compile locale " << Missing_;
        Environment_.Set("LOCPATH", Folder_);
        Environment_.Set("LC_ALL", nullptr);
    }

    static inline gchar* Folder_ = nullptr;
    static inline std::string Missing_;
    test::TEnvironmentScope Environment_;
};

TEST_F(LinuxLocaleSeparators, FollowTheNumericLocale) {
    struct Case {
        const char* Numeric;
        const char* Lang;
        std::u16string Thousands;
        std::u16string Decimal;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "C", u".", u","},
        {"fr_FR.UTF-8", "de_DE.UTF-8", u"\u202F", u","},
        {nullptr, "de_DE.UTF-8", u".", u","},  // LANG when LC_NUMERIC is not set
        {"C", "de_DE.UTF-8", u"", u"."},       // the C locale groups nothing
        // A locale of another character set than the environment's: decoded from its own.
        {"de_CH.CP1252", "C.UTF-8", u"\u2019", u"."},
        // A locale that does not exist: the separators of the fallback.
        {"xx_YY.UTF-8", "C", u",", u"."},
    };
    for (const Case& c : cases) {
        Environment_.Set("LC_NUMERIC", c.Numeric);
        Environment_.Set("LANG", c.Lang);
        EXPECT_EQ(Locale().ThousandSeparator(), c.Thousands) << (c.Numeric ? c.Numeric : c.Lang);
        EXPECT_EQ(Locale().DecimalSeparator(), c.Decimal) << (c.Numeric ? c.Numeric : c.Lang);
    }
}

// The user's languages for the texts, as gettext picks the locale of messages: LC_ALL, else
// LC_MESSAGES, else LANG; LANGUAGE's list before it unless that locale is C or unset.
TEST(LinuxLocale, UserLanguagesFromTheEnvironment) {
    struct Case {
        const char* All;
        const char* Messages;
        const char* Lang;
        const char* Language;
        std::vector<std::u16string> Expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", nullptr, {u"de_DE"}},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", nullptr, {u"fr_FR"}},
        {"it_IT.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", nullptr, {u"it_IT"}},
        {"", "", "pt_BR.UTF-8", nullptr, {u"pt_BR"}},  // empty counts as unset
        {nullptr, nullptr, "sr_RS.UTF-8@latin", nullptr, {u"sr_RS"}},
        {nullptr, nullptr, "de_DE.UTF-8", "fr:zh_TW.UTF-8::de_DE", {u"fr", u"zh_TW", u"de_DE"}},
        // C, POSIX or nothing: no language of the user's, and LANGUAGE is not looked at either.
        {nullptr, nullptr, "C.UTF-8", "de", {}},
        {"POSIX", nullptr, "de_DE.UTF-8", "de", {}},
        {nullptr, nullptr, nullptr, "de", {}},
        // Names that are not plain locale names are left out.
        {nullptr, nullptr, "de_DE.UTF-8", "../x:f r:\xC3\xA9s", {u"de_DE"}},
        {nullptr, nullptr, "\xC3\xA9_X", nullptr, {}},
    };
    for (const Case& c : cases) {
        test::TEnvironmentScope environment;
        environment.Set("LC_ALL", c.All);
        environment.Set("LC_MESSAGES", c.Messages);
        environment.Set("LANG", c.Lang);
        environment.Set("LANGUAGE", c.Language);
        EXPECT_EQ(Locale().UserLanguages(), c.Expected)
            << (c.All ? c.All : "-") << " " << (c.Messages ? c.Messages : "-") << " " << (c.Lang ? c.Lang : "-")
            << " " << (c.Language ? c.Language : "-");
    }
}

// LC_ALL overrides LC_NUMERIC, as everywhere on Linux.
TEST_F(LinuxLocaleSeparators, AllOverridesNumeric) {
    Environment_.Set("LC_NUMERIC", "C");
    Environment_.Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(Locale().DecimalSeparator(), u",");
}

}  // namespace
}  // namespace pv
