// The options store and the data folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_files.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_platform.h"
#include "platform/errors.h"
#include "platform/utf.h"
#include "settings/ini_document.h"
#include "settings/language_table.h"
#include "settings/options.h"
#include "base/data_folder.h"
#include "base/text.h"
#include "unit/quoted_values.h"

namespace pv {
namespace {

// `GetDataFolder` should return `kFolder`, which is `kLocal` plus "Pulsivo". `kFile` is the
// options file inside it. `kExe` places the executable whose folder serves as the last fallback.
constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";
constexpr char16_t kFolder[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo";
constexpr char16_t kFile[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo\\PvoOpts.ini";
constexpr char16_t kExe[] = u"C:\\Apps\\Pulsivo\\Pulsivo.exe";

// Prepends the FF FE byte-order mark to little-endian UTF-16, the form in which the options file
// is read and written.
std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + EncodeUtf16Le(text); }

class OptsTest : public ::testing::Test {
protected:
    // Resets the shared fake disk and locale, and sets the executable path while saving the real
    // one for `TearDown`. Only the local folder and the executable's folder exist, so the data
    // folder starts out missing.
    void SetUp() override {
        fake::Disk() = fake::FakeFiles{};
        fake::UserLocale() = fake::FakeLocale{};
        savedExe = fake::Application().exePath;
        fake::Application().exePath = kExe;
        disk.AddDir(kLocal);
        disk.AddDir(u"C:\\Apps\\Pulsivo");
        disk.specialFolders[kCsidlLocalAppData] = kLocal;
    }
    void TearDown() override {
        fake::Disk() = fake::FakeFiles{};
        fake::Application().exePath = savedExe;
    }
    // Checks the byte-order mark, then decodes the rest. `at()` throws if the file was never
    // written.
    std::u16string FileText() {
        const std::string& bytes = disk.files.at(kFile);
        EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
        return DecodeUtf16(std::string_view(bytes).substr(2), false);
    }
    // A reference to the global fake, so the reset in `SetUp` is what `disk` sees.
    fake::FakeFiles& disk = fake::Disk();
    std::u16string savedExe;
};

TEST_F(OptsTest, DefaultsWithoutAFile) {
    TOptions opts;
    EXPECT_EQ(opts.Language, u"English");
    EXPECT_TRUE(opts.StartUp);
    EXPECT_TRUE(opts.UseRound);
    EXPECT_FALSE(opts.ExcludeSvc);
    EXPECT_FALSE(opts.ShowRates);
    EXPECT_FALSE(disk.FileExists(kFile));  // loading writes nothing
}

// Booleans parse as integers: 0 is false, and nonzero such as 2 or 7 is true, as is hex 0x1. Words
// such as yes, no, true and on, or an empty value, leave the defaults. Section and key names
// ignore case and values are trimmed. Keys outside `[Options]`, or before any section, are
// ignored. An empty `CurLang` stays empty, and quotes of either kind are stripped.
TEST_F(OptsTest, ReadsValuesAndMalformedBooleans) {
    struct Case {
        const char16_t* file;
        const char16_t* language;
        bool startUp, useRound, excludeSvc, showRates;
    } cases[] = {
        {u"[Options]\r\nCurLang=Deutsch\r\nStartUp=0\r\nUseRound=0\r\nExcludeSvc=1\r\nShowRates=1\r\n", u"Deutsch",
         false, false, true, true},
        {u"[Options]\r\nStartUp=yes\r\nUseRound=no\r\nExcludeSvc=true\r\nShowRates=on\r\n", u"English", true, true,
         false, false},
        {u"[Options]\r\nStartUp=0x0\r\nUseRound=$1\r\nExcludeSvc=2\r\nShowRates=0x1\r\n", u"English", false, true,
         true, true},
        {u"[options]\r\n startup = 0 \r\nCURLANG =  Français  \r\nExcludeSvc=\r\nshowrates = 7 \r\n", u"Français",
         false, true, false, true},
        {u"[Other]\r\nStartUp=0\r\nShowRates=1\r\n", u"English", true, true, false, false},
        {u"StartUp=0\r\n[Options]\r\n", u"English", true, true, false, false},
        {u"[Options]\r\nCurLang=\r\nShowRates=0\r\n", u"", true, true, false, false},
        // Hand-edited values in quotes.
        {u"[Options]\r\nCurLang=\"Deutsch\"\r\nStartUp=\"0\"\r\nUseRound='0'\r\nExcludeSvc=\"1\"\r\n", u"Deutsch",
         false, false, true, false},
    };
    for (const Case& c : cases) {
        disk.AddFile(kFile, Utf16File(c.file));
        TOptions opts;
        // Comparing as UTF-8 makes failures print readable text.
        EXPECT_EQ(Utf16ToUtf8(opts.Language), Utf16ToUtf8(c.language)) << Utf16ToUtf8(c.file);
        EXPECT_EQ(opts.StartUp, c.startUp) << Utf16ToUtf8(c.file);
        EXPECT_EQ(opts.UseRound, c.useRound) << Utf16ToUtf8(c.file);
        EXPECT_EQ(opts.ExcludeSvc, c.excludeSvc) << Utf16ToUtf8(c.file);
        EXPECT_EQ(opts.ShowRates, c.showRates) << Utf16ToUtf8(c.file);
    }
}

// `CurLang` comes first, then the four booleans as 1 or 0 in a fixed order. Lines end in CRLF and
// the section ends with a blank line.
TEST_F(OptsTest, SaveFromScratchWritesTheKeysInOrder) {
    TOptions opts;
    opts.UseRound = false;
    opts.ShowRates = true;
    opts.Save();
    EXPECT_EQ(FileText(),
              u"[Options]\r\nCurLang=English\r\nStartUp=1\r\nUseRound=0\r\nExcludeSvc=0\r\nShowRates=1\r\n\r\n");
    TOptions again;
    EXPECT_FALSE(again.UseRound);
    EXPECT_TRUE(again.StartUp);
    EXPECT_TRUE(again.ShowRates);
}

TEST_F(OptsTest, ALanguageNameReadsBackAsItWasSaved) {
    for (const std::u16string_view value : test::kValuesThatMustRoundTrip) {
        SCOPED_TRACE(Utf16ToUtf8(value));
        // Clearing the disk makes each value start from defaults, not from the previous value's
        // file.
        disk.files.clear();
        TOptions opts;
        opts.Language = value;
        opts.Save();
        EXPECT_EQ(Utf16ToUtf8(TOptions().Language), Utf16ToUtf8(value));
        // Saved again over its own file, it writes the same bytes.
        const std::string first = disk.files.at(kFile);
        // A load and a save with nothing changed must yield identical bytes, so loading exactly
        // undoes whatever encoding `Save` applies to the name.
        TOptions().Save();
        EXPECT_EQ(disk.files.at(kFile), first);
    }
}

// Without a language in the file, the first start takes the user's language where the system names
// one (Linux) and the language file holds it; Windows names none and starts in English. A language
// once stored stays, even one the file lacks or an empty one.
TEST_F(OptsTest, FirstStartLanguageFollowsTheUserWhereTheSystemNamesOne) {
    // The table holds English and German sections. `de_DE` picks German, while `ja_JP`, with no
    // section of its own, falls back to English.
    LangTable().LoadFromText(u"[English]\n0=English\n[German]\n0=Deutsch\n");
    struct Case {
        const char* What;
        std::vector<std::u16string> UserLanguages;
        std::optional<std::u16string> FileText;
        std::u16string Language;
    };
    const Case cases[] = {
        {"Windows: none named", {}, std::nullopt, u"English"},
        {"named and held", {u"de_DE"}, std::nullopt, u"German"},
        {"named, not held", {u"ja_JP"}, std::nullopt, u"English"},
        {"a file without the key", {u"de_DE"}, u"[Options]\r\nStartUp=0\r\n", u"German"},
        {"stored", {u"de_DE"}, u"[Options]\r\nCurLang=English\r\n", u"English"},
        {"stored, not in the file", {u"de_DE"}, u"[Options]\r\nCurLang=Klingon\r\n", u"Klingon"},
        {"stored empty", {u"de_DE"}, u"[Options]\r\nCurLang=\r\n", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        disk.files.clear();
        fake::UserLocale().userLanguages = c.UserLanguages;
        if (c.FileText) {
            // The first `Save` only makes the data folder, so the case's text can then be placed
            // straight into the fake disk.
            TOptions().Save();  // creates the folder
            disk.files[kFile] = Utf16File(*c.FileText);
        }
        TOptions opts;
        EXPECT_EQ(Utf16ToUtf8(opts.Language), Utf16ToUtf8(c.Language));
        // What was taken is what the file keeps from then on.
        opts.Save();
        // The locale changes before reloading, so the expected language must now come from the
        // file.
        fake::UserLocale().userLanguages = {u"fr_FR"};
        EXPECT_EQ(Utf16ToUtf8(TOptions().Language), Utf16ToUtf8(c.Language));
    }
    // The language table is global; clearing it keeps other tests from seeing these sections.
    LangTable().Clear();
}

TEST_F(OptsTest, SaveKeepsOtherSectionsAndKeysButNotComments) {
    disk.AddFile(kFile, Utf16File(u"; my notes\r\n[Window]\r\nLeft=10\r\n\r\n[OPTIONS]\r\nexcludesvc=yes\r\n"
                                  u"Extra = kept \r\nCurLang=Polski\r\n[Last]\r\nz=1\r\n"));
    TOptions opts;
    EXPECT_EQ(opts.Language, u"Polski");
    EXPECT_FALSE(opts.ExcludeSvc);  // "yes" is no number
    opts.StartUp = false;
    opts.Save();
    // The comment line is dropped, while `[Window]` and `[Last]` survive. Existing keys keep their
    // place and spelling (`[OPTIONS]`, `excludesvc`), and "Extra = kept " is trimmed. The missing
    // keys are appended after them, and every section ends with one blank line.
    EXPECT_EQ(FileText(),
              u"[Window]\r\nLeft=10\r\n\r\n"
              u"[OPTIONS]\r\nexcludesvc=0\r\nExtra=kept\r\nCurLang=Polski\r\nStartUp=0\r\nUseRound=1\r\nShowRates=0\r\n\r\n"
              u"[Last]\r\nz=1\r\n\r\n");
    // Booleans read "1" or "0" after any save.
    TIniDocument doc;
    doc.LoadFromFile(kFile);
    for (const char16_t* key : {u"StartUp", u"UseRound", u"ExcludeSvc", u"ShowRates"}) {
        // "Options" finds the section written as `[OPTIONS]`. A missing key would return "?" and
        // fail the check.
        const std::u16string v = doc.ReadString(u"Options", key, u"?");
        EXPECT_TRUE(v == u"1" || v == u"0") << Utf16ToUtf8(key);
    }
}

// `failReplace` makes the fake refuse to replace the file. `Save` must throw an `EFileError` whose
// message holds the full path and leave the old bytes as they were. Once replacing works again,
// the same options save and read back.
TEST_F(OptsTest, FailedSaveRaisesNamingTheFileAndKeepsTheOldOne) {
    disk.AddFile(kFile, Utf16File(u"[Options]\r\nCurLang=Italiano\r\n"));
    const std::string before = disk.files[kFile];
    TOptions opts;
    opts.Language = u"Español";
    disk.failReplace = true;
    try {
        opts.Save();
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(e.Message.find(kFile), std::u16string::npos) << Utf16ToUtf8(e.Message);
    }
    EXPECT_EQ(disk.files[kFile], before);
    EXPECT_EQ(opts.Language, u"Español");  // the options stay as they are in memory
    disk.failReplace = false;
    opts.Save();
    EXPECT_EQ(TOptions().Language, u"Español");
}

TEST_F(OptsTest, DataFolderIsCreatedWhenMissingAndAgainAfterDeletion) {
    EXPECT_FALSE(disk.DirectoryExists(kFolder));
    // Asking for the folder creates it.
    EXPECT_EQ(GetDataFolder(), kFolder);
    EXPECT_TRUE(disk.DirectoryExists(kFolder));

    TOptions opts;
    opts.Save();
    disk.files.clear();
    ASSERT_TRUE(disk.RemoveDir(kFolder));
    // The folder was deleted after the first save; `Save` recreating it shows its existence is not
    // remembered between calls.
    opts.Save();  // the folder is asked for anew
    EXPECT_TRUE(disk.DirectoryExists(kFolder));
    EXPECT_TRUE(disk.FileExists(kFile));
}

TEST_F(OptsTest, DataFolderFallbacks) {
    // No special folder: "\Pulsivo" at the root of the current drive.
    disk.specialFolders.clear();
    // An existing root lets `\Pulsivo` be created beneath it.
    disk.AddDir(u"\\");
    EXPECT_EQ(GetDataFolder(), u"\\Pulsivo");
    EXPECT_TRUE(disk.DirectoryExists(u"\\Pulsivo"));

    // Neither that nor the local folder can be created: the executable's folder.
    disk.dirs.erase(u"\\Pulsivo");
    disk.readOnlyDirs.insert(u"\\");
    // The executable's folder is returned with a trailing backslash, unlike the other two.
    EXPECT_EQ(GetDataFolder(), u"C:\\Apps\\Pulsivo\\");
    // A local path whose parent is missing cannot be created either, so the executable's folder is
    // used again.
    disk.specialFolders[kCsidlLocalAppData] = u"C:\\Missing\\Local";  // its parent does not exist
    EXPECT_EQ(GetDataFolder(), u"C:\\Apps\\Pulsivo\\");
    TOptions opts;
    opts.Save();
    EXPECT_TRUE(disk.FileExists(u"C:\\Apps\\Pulsivo\\PvoOpts.ini"));

    // A special folder that ends in a delimiter gets no second one.
    disk.specialFolders[kCsidlLocalAppData] = u"C:\\Users\\me\\AppData\\Local\\";
    // A trailing delimiter in the special folder yields the same `kFolder`, with no doubled
    // backslash.
    EXPECT_EQ(GetDataFolder(), kFolder);
    EXPECT_EQ(GetSpecialFolder(kCsidlLocalAppData), u"C:\\Users\\me\\AppData\\Local\\");
    // An id with no entry in the fake gives an empty string.
    EXPECT_EQ(GetSpecialFolder(26), u"");
}

}  // namespace
}  // namespace pv
