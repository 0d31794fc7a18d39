// The settings units against the real file system and locale of Windows.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/utf.h"
#include "settings/ini_document.h"
#include "settings/language_table.h"
#include "settings/number_format.h"
#include "settings/options.h"
#include "base/data_folder.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "base/text.h"
#include "win32/application_in_folder.h"

namespace pv {
namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// A fresh folder of our own under the temporary folder, removed with its files afterwards.
class Win32SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        folder = U(temp) + u"pvo-settings-" + Utf8ToUtf16(std::to_string(::GetCurrentProcessId()));
        Clean();
        ASSERT_TRUE(Files().CreateDir(folder));
        file = folder + u"\\Test.ini";
    }
    void TearDown() override { Clean(); }
    void Clean() {
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW(W(folder + u"\\*"), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::u16string p = folder + u"\\" + U(fd.cFileName);
                ::SetFileAttributesW(W(p), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(W(p));
            } while (::FindNextFileW(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryW(W(folder));
    }
    int FileCount() {
        int n = 0;
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW(W(folder + u"\\*"), &fd);
        if (h == INVALID_HANDLE_VALUE) return 0;
        do {
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++n;
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return n;
    }
    std::string Read(const std::u16string& path) {
        std::string bytes;
        EXPECT_TRUE(Files().ReadFile(path, bytes)) << Utf16ToUtf8(path);
        return bytes;
    }
    std::u16string folder, file;
};

TEST_F(Win32SettingsTest, SafeSaveCreatesAndReplacesKeepingAttributes) {
    SaveFileSafely(file, "first");
    EXPECT_EQ(Read(file), "first");
    ASSERT_TRUE(::SetFileAttributesW(W(file), FILE_ATTRIBUTE_HIDDEN));
    SaveFileSafely(file, "second, longer than the first");
    EXPECT_EQ(Read(file), "second, longer than the first");
    // ReplaceFileW keeps the old file's attributes on Windows; Wine 8 renames the new file over the
    // old one and so loses them, which is Wine's difference, not ours.
    if (!UnderWine()) {
        EXPECT_NE(::GetFileAttributesW(W(file)) & FILE_ATTRIBUTE_HIDDEN, 0u);
    }
    SaveFileSafely(file, "3");
    EXPECT_EQ(Read(file), "3");
    EXPECT_EQ(FileCount(), 1);  // no temporary file left behind
}

TEST_F(Win32SettingsTest, WriteOverAFileLeavesExactlyTheNewContent) {
    // Longer and shorter in turn: the file grows before the write and is cut after it.
    for (const std::string content : {"first", "second, longer than the first", "3", "", "fifth"}) {
        ASSERT_TRUE(Files().WriteFile(file, content)) << content;
        EXPECT_EQ(Read(file), content);
    }
}

// Another program holds the new file open while it is to replace the old one. Whatever the system
// makes of that, the outcome says truly where the old file is (under its name or the backup name
// given), and nothing is lost.
TEST_F(Win32SettingsTest, FailedReplaceTellsWhereTheOldFileIs) {
    const std::u16string replacement = folder + u"\\new.tmp";
    const std::u16string backup = folder + u"\\old.tmp";
    ASSERT_TRUE(Files().WriteFile(file, "old"));
    ASSERT_TRUE(Files().WriteFile(replacement, "new"));
    ASSERT_TRUE(Files().WriteFile(backup, "a file of the backup name is replaced"));
    HANDLE holder = ::CreateFileW(W(replacement), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const TFileResult r = Files().ReplaceFile(file, replacement, backup);
    ::CloseHandle(holder);
    if (r) {
        EXPECT_EQ(Read(file), "new");
        EXPECT_EQ(Read(backup), "old");
        EXPECT_FALSE(Files().FileExists(replacement));
        return;
    }
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(Read(replacement), "new") << "the replacement keeps its own name";
    switch (r.Target) {
        case TTargetState::Intact: EXPECT_EQ(Read(file), "old"); break;
        case TTargetState::MovedAside:
            EXPECT_FALSE(Files().FileExists(file));
            EXPECT_EQ(Read(backup), "old");
            break;
        case TTargetState::Removed: EXPECT_FALSE(Files().FileExists(file)); break;
    }
    ASSERT_TRUE(Files().MoveFile(replacement, file));
    EXPECT_EQ(Read(file), "new");
}

// A replace that succeeds leaves the old file under the backup name; a target that does not exist
// leaves the backup name as it was.
TEST_F(Win32SettingsTest, ReplaceKeepsTheOldFileUnderTheBackupName) {
    const std::u16string replacement = folder + u"\\new.tmp";
    const std::u16string backup = folder + u"\\old.tmp";
    ASSERT_TRUE(Files().WriteFile(replacement, "first"));
    ASSERT_TRUE(Files().WriteFile(backup, ""));
    ASSERT_TRUE(Files().ReplaceFile(file, replacement, backup));
    EXPECT_EQ(Read(file), "first");
    EXPECT_EQ(Read(backup), "");
    ASSERT_TRUE(Files().WriteFile(replacement, "second"));
    ASSERT_TRUE(Files().ReplaceFile(file, replacement, backup));
    EXPECT_EQ(Read(file), "second");
    EXPECT_EQ(Read(backup), "first");
    EXPECT_FALSE(Files().FileExists(replacement));
}

TEST_F(Win32SettingsTest, FilesAndFolders) {
    std::string bytes = "untouched";
    EXPECT_FALSE(Files().ReadFile(folder + u"\\absent.ini", bytes));
    EXPECT_EQ(bytes, "untouched");
    EXPECT_TRUE(Files().DirectoryExists(folder));
    EXPECT_FALSE(Files().FileExists(folder));
    const std::u16string sub = folder + u"\\a\\b";
    EXPECT_FALSE(Files().CreateDir(sub));  // one level only
    EXPECT_TRUE(Files().CreateDir(folder + u"\\a"));
    EXPECT_TRUE(Files().CreateDir(sub));
    EXPECT_TRUE(Files().RemoveDir(sub));
    EXPECT_TRUE(Files().RemoveDir(folder + u"\\a"));
    const std::u16string temp = Files().CreateTempFile(folder);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(ExtractFilePath(temp), folder + u"\\");
    EXPECT_TRUE(Files().FileExists(temp));
    EXPECT_TRUE(Files().DeleteFile(temp));
    EXPECT_TRUE(Files().CreateTempFile(folder + u"\\missing").empty());
}

TEST_F(Win32SettingsTest, UnwritableTargetRaisesTheErrorAndKeepsTheOldFile) {
    SaveFileSafely(file, "old");
    ASSERT_TRUE(::SetFileAttributesW(W(file), FILE_ATTRIBUTE_READONLY));
    TIniDocument doc;
    doc.WriteString(u"A", u"k", u"v");
    try {
        doc.SaveToFile(file);
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const EFileError& e) {
        EXPECT_NE(e.Message.find(u"\"" + file + u"\""), std::u16string::npos) << Utf16ToUtf8(e.Message);
    }
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(FileCount(), 1);
}

// A folder in which nothing can be created: no temporary file, and the settings file itself cannot
// be written either, so the save fails with the error that names the settings file.
TEST(Win32ReadOnlyFolder, SaveRaisesTheErrorNamingTheFile) {
    std::u16string folder;
    if (UnderWine()) {
        // Wine ignores the read-only mark of folders and the tests may run as root; the kernel's
        // process folder refuses new files to everyone.
        folder = u"Z:\\proc";
    } else {
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        folder = U(system);
    }
    if (!Files().DirectoryExists(folder)) GTEST_SKIP() << "no read-only folder here";
    const std::u16string probe = Files().CreateTempFile(folder);
    if (!probe.empty()) {
        Files().DeleteFile(probe);
        GTEST_SKIP() << "the folder is writable for this user";
    }
    const std::u16string path = folder + u"\\PvoOpts.ini";
    TIniDocument doc;
    doc.WriteString(kOptsSection, kKeyCurLang, u"English");
    try {
        doc.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message.rfind(u"Cannot create file \"" + path + u"\".", 0), 0u) << Utf16ToUtf8(e.Message);
    }
    EXPECT_FALSE(Files().FileExists(path));
}

TEST(Win32DataFolder, LocalApplicationDataAndPulsivo) {
    const std::u16string local = GetSpecialFolder(kCsidlLocalAppData);
    ASSERT_FALSE(local.empty());
    EXPECT_TRUE(Files().DirectoryExists(local)) << Utf16ToUtf8(local);
    wchar_t expected[MAX_PATH] = {};
    ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, expected, CSIDL_LOCAL_APPDATA, FALSE));
    EXPECT_EQ(local, U(expected));
    EXPECT_EQ(GetSpecialFolder(0x7FFF), u"");  // no such folder

    const std::u16string data = IncludeTrailingPathDelimiter(local) + u"Pulsivo";
    const std::u16string opts = data + u"\\PvoOpts.ini";
    ::DeleteFileW(W(opts));
    ::RemoveDirectoryW(W(data));  // only succeeds when the folder is empty
    if (Files().DirectoryExists(data)) GTEST_SKIP() << "the data folder holds other files";

    EXPECT_EQ(GetDataFolder(), data);
    EXPECT_TRUE(Files().DirectoryExists(data));
    {
        TOptions opts;
        EXPECT_EQ(opts.Language, u"English");
        opts.Language = u"Deutsch";
        opts.ExcludeSvc = true;
        opts.Save();
    }
    std::string bytes;
    ASSERT_TRUE(Files().ReadFile(opts, bytes));
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    TOptions again;
    EXPECT_EQ(again.Language, u"Deutsch");
    EXPECT_TRUE(again.ExcludeSvc);
    EXPECT_TRUE(Files().DeleteFile(opts));
    EXPECT_TRUE(Files().RemoveDir(data));
}

TEST_F(Win32SettingsTest, PortableDataFolderIsTheProgramsFolderHoldingTheOptionsFile) {
    const std::u16string beside = folder + u"\\PvoOpts.ini";
    EXPECT_EQ(PortableDataFolder(folder), u"") << "no options file";
    ASSERT_TRUE(Files().CreateDir(beside));
    EXPECT_EQ(PortableDataFolder(folder), u"") << "a folder of that name is no options file";
    ASSERT_TRUE(Files().RemoveDir(beside));
    ASSERT_TRUE(Files().WriteFile(folder + u"\\pvoopts.INI", ""));
    EXPECT_EQ(PortableDataFolder(folder), folder + u"\\") << "file names match without regard to case";
    EXPECT_EQ(PortableDataFolder(folder + u"\\"), folder + u"\\");
    ASSERT_TRUE(Files().DeleteFile(folder + u"\\pvoopts.INI"));
    ASSERT_TRUE(Files().WriteFile(beside, ""));

    // A run of a program in that folder: both settings files live beside it, and stay there when
    // the options file goes away during the run.
    struct ForgetTheChoice {
        ~ForgetTheChoice() { ForgetDataFolderChoice(); }  // the later tests' runs are not portable
    } forget;
    test::ApplicationInFolder program(folder + u"\\Pulsivo.exe");
    Service<IApplication>::Override(&program);
    ChooseDataFolder();
    Service<IApplication>::Override(nullptr);
    EXPECT_EQ(GetDataFolder(), folder + u"\\");
    EXPECT_EQ(OptsFilePath(), beside);
    {
        TOptions opts;
        EXPECT_EQ(opts.Language, u"English") << "an empty file gives the defaults";
        opts.Language = u"Deutsch";
        opts.Save();
    }
    EXPECT_EQ(Read(beside).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(TOptions().Language, u"Deutsch");
    EXPECT_EQ(FileCount(), 1) << "written in place, no temporary file left over";
    ASSERT_TRUE(Files().DeleteFile(beside));
    EXPECT_EQ(GetDataFolder(), folder + u"\\");
}

TEST(Win32DataFolder, TheTestProgramsOwnFolderIsNotPortable) {
    wchar_t exe[MAX_PATH] = {};
    ASSERT_NE(::GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    const std::u16string exeFolder = ExtractFilePath(App().ExePath());
    EXPECT_EQ(exeFolder, ExtractFilePath(U(exe)));
    if (Files().FileExists(IncludeTrailingPathDelimiter(exeFolder) + u"PvoOpts.ini"))
        GTEST_SKIP() << "someone left PvoOpts.ini beside the tests";
    EXPECT_EQ(PortableDataFolder(exeFolder), u"");
}

TEST(Win32Locale, CaseMappingKeepsTheLength) {
    EXPECT_EQ(UpperCaseText(u"{4d36e972-e325-11ce-bfc1-08002be10318}"), u"{4D36E972-E325-11CE-BFC1-08002BE10318}");
    EXPECT_EQ(LowerCaseText(u"ÄÖÜ ΑΒΓ АБВ Default1"), u"äöü αβγ абв default1");
    EXPECT_EQ(UpperCaseText(u"straße"), u"STRAßE");
    EXPECT_EQ(LowerCaseText(u""), u"");
    // The language table matches names with the same mapping.
    TLangTable table;
    table.LoadFromText(u"[Русский]\r\n0=Русский\r\n");
    EXPECT_EQ(table.Text(u"РУССКИЙ", 0), u"Русский");
}

TEST(Win32Locale, SeparatorsOfTheUserLocale) {
    wchar_t thousand[8] = {}, decimal[8] = {};
    ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8), 0);
    ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8), 0);
    const TNumberFormat fmt = LocaleNumberFormat();
    EXPECT_EQ(fmt.ThousandSeparator, U(thousand));
    EXPECT_EQ(fmt.DecimalSeparator, U(decimal));
    EXPECT_EQ(FormatSize(u"none", 1048575), u"1" + fmt.ThousandSeparator + u"024" + fmt.DecimalSeparator + u"00 ");
    EXPECT_EQ(FormatSpeed(u"none", 1150000), u"1" + fmt.DecimalSeparator + u"2 ");
}

TEST(Win32Locale, AnsiCodePage) {
    if (::GetACP() != 1252) GTEST_SKIP() << "code page " << ::GetACP();
    EXPECT_EQ(Locale().DecodeAnsi("Fran\xE7" "ais \x80"), u"Français €");
    TLangTable table;
    table.LoadFromBytes("[Fran\xE7" "ais]\r\n0=Fran\xE7" "ais\r\n");
    EXPECT_EQ(table.Text(u"FRANÇAIS", 0), u"Français");
}

}  // namespace
}  // namespace pv
