// Portable use: an options file beside the program at start-up keeps both settings files there for
// the whole run; without one the data folder is the per-user one, as always.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process_setup.h"
#include "netmon/interface_list.h"
#include "platform/utf.h"
#include "settings/options.h"
#include "base/data_folder.h"
#include "base/paths.h"
#include "base/text.h"
#include "unit/program_fixture.h"

namespace pv {
namespace {

using test::kUiIntfsFile;
using test::kUiOptsFile;

// The fake program lives in this folder, and SetUp asserts that ExeFolder() returns exactly this
// string, so every path constant below can assume it.
constexpr char16_t kExeFolder[] = u"/opt/pulsivo/";  // the fake program's folder
constexpr char16_t kBesideOpts[] = u"/opt/pulsivo/PvoOpts.ini";
constexpr char16_t kBesideIntfs[] = u"/opt/pulsivo/PvoIntfs.ini";
// The per-user folder that GetDataFolder is expected to return when nothing stands beside the
// program; a start that is not portable is expected to create it.
constexpr char16_t kLocalData[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo";

// Builds file bytes in the form the settings reader is expected to find: the two-byte prefix, then
// the text encoded as UTF-16 little-endian. Tests use it both to seed a file and to compare a
// saved one byte for byte.
std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + EncodeUtf16Le(text); }

class PortableTest : public test::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // Each test stops here if the fixture placed the program elsewhere, rather than failing
        // later on confusing path mismatches.
        ASSERT_EQ(ExeFolder(), kExeFolder);
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        // The fixture's own teardown leaves the process-wide portable decision in place; clearing
        // it here keeps one test's start from choosing the next test's data folder.
        TearDownProcessWide();
    }
    // A new run of the process, as wWinMain begins it.
    static void StartProcess() {
        // Tearing down first makes each call decide afresh from the fake disk as it stands at that
        // moment.
        TearDownProcessWide();
        SetUpProcessWide();
    }
    // This is the same shared fake disk that process set-up and the settings code read, so files
    // added through it are what they see.
    fake::FakeFiles& disk = fake::Disk();
};

// Scans the fake disk's operation log for any folder creation; tests clear the log first when only
// later creations should count.
bool MadeAnyFolder(const fake::FakeFiles& disk) {
    for (const std::u16string& entry : disk.log)
        if (entry.starts_with(u"mkdir ")) return true;
    return false;
}

TEST_F(PortableTest, TheDecisionTakesTheFolderThatHoldsTheOptionsFile) {
    disk.AddFile(u"E:\\Pulsivo\\PvoOpts.ini", "");
    disk.AddFile(u"E:\\PvoOpts.ini", "");
    disk.AddDir(u"E:\\Other\\PvoOpts.ini");  // a folder of that name is no options file
    // Sits at the root of the current drive, so an empty folder that was simply joined to the file
    // name would find it.
    disk.AddFile(u"\\PvoOpts.ini", "");
    EXPECT_EQ(PortableDataFolder(u"E:\\Pulsivo"), u"E:\\Pulsivo\\");
    EXPECT_EQ(PortableDataFolder(u"E:\\Pulsivo\\"), u"E:\\Pulsivo\\");
    EXPECT_EQ(PortableDataFolder(u"E:\\"), u"E:\\") << "the program at the root of a stick";
    EXPECT_EQ(PortableDataFolder(u"E:\\Other"), u"");
    EXPECT_EQ(PortableDataFolder(u"E:\\Missing\\"), u"");
    EXPECT_EQ(PortableDataFolder(u""), u"") << "an unknown folder is not the root of the drive";
    // Deciding only looks at the disk: none of these queries may create a folder.
    EXPECT_FALSE(MadeAnyFolder(disk));
}

TEST_F(PortableTest, BesideTheProgramBothFilesStayThereAndNoLocalFolderIsMade) {
    disk.AddFile(kBesideOpts, Utf16File(u"[Options]\r\nCurLang=English\r\nUseRound=0\r\n"));
    // Drops the seeding from the log, so MadeAnyFolder sees only what start-up and the run did.
    disk.log.clear();
    StartProcess();
    EXPECT_EQ(GetDataFolder(), kExeFolder);
    EXPECT_EQ(OptsFilePath(), kBesideOpts);
    EXPECT_EQ(TInterfaceList::IntfsFilePath(), kBesideIntfs);

    Start();
    program->Launch();
    // The default for UseRound is on (see the empty-file test), so false here proves that the
    // seeded file beside the program was read.
    EXPECT_FALSE(program->Opts()->UseRound) << "read from beside the program";
    AddIntf(1, u"LAN");
    program->ShutDown();
    EXPECT_TRUE(disk.FileExists(kBesideOpts));
    EXPECT_TRUE(disk.FileExists(kBesideIntfs));
    EXPECT_FALSE(disk.DirectoryExists(kLocalData));
    EXPECT_FALSE(MadeAnyFolder(disk));
    EXPECT_TRUE(disk.FilesIn(kLocalData).empty());
    // The exact listing holds only the two settings files, so no temporary file from the saves is
    // left in the folder.
    EXPECT_EQ(disk.FilesIn(u"/opt/pulsivo"), (std::vector<std::u16string>{u"PvoIntfs.ini", u"PvoOpts.ini"}))
        << "no temporary file left over";
}

TEST_F(PortableTest, WithoutTheFileTheSettingsLiveUnderLocalApplicationData) {
    StartProcess();
    EXPECT_EQ(GetDataFolder(), kLocalData);
    EXPECT_EQ(OptsFilePath(), kUiOptsFile);
    EXPECT_EQ(TInterfaceList::IntfsFilePath(), kUiIntfsFile);

    Start();
    program->Launch();
    AddIntf(1, u"LAN");
    program->ShutDown();
    EXPECT_TRUE(disk.FileExists(kUiOptsFile));
    EXPECT_TRUE(disk.FileExists(kUiIntfsFile));
    EXPECT_FALSE(disk.FileExists(kBesideOpts));
    EXPECT_FALSE(disk.FileExists(kBesideIntfs));
}

TEST_F(PortableTest, AFileThatAppearsDuringTheRunChangesNothingUntilTheNextStart) {
    StartProcess();
    disk.AddFile(kBesideOpts, Utf16File(u"[Options]\r\nCurLang=Deutsch\r\n"));
    // The decision was taken at StartProcess while no file existed, so the paths keep pointing at
    // the per-user folder.
    EXPECT_EQ(OptsFilePath(), kUiOptsFile);
    EXPECT_EQ(TInterfaceList::IntfsFilePath(), kUiIntfsFile);
    TOptions opts;
    // A fresh TOptions holds English when its file names no language, so Deutsch here would mean
    // that the file beside the program had been read.
    EXPECT_EQ(opts.Language, u"English");
    opts.Save();
    EXPECT_TRUE(disk.FileExists(kUiOptsFile));
    EXPECT_EQ(disk.files[kBesideOpts], Utf16File(u"[Options]\r\nCurLang=Deutsch\r\n")) << "left alone";

    StartProcess();  // the next run is portable
    EXPECT_EQ(OptsFilePath(), kBesideOpts);
    EXPECT_EQ(TOptions().Language, u"Deutsch");
}

TEST_F(PortableTest, AFileThatVanishesDuringTheRunChangesNothingUntilTheNextStart) {
    disk.AddFile(kBesideOpts, Utf16File(u"[Options]\r\nCurLang=Deutsch\r\n"));
    StartProcess();
    ASSERT_TRUE(disk.DeleteFile(kBesideOpts));
    // Clears the log, so the MadeAnyFolder check below sees only what the save does after the file
    // vanished.
    disk.log.clear();
    EXPECT_EQ(GetDataFolder(), kExeFolder);
    EXPECT_EQ(TInterfaceList::IntfsFilePath(), kBesideIntfs);
    TOptions opts;
    EXPECT_EQ(opts.Language, u"English") << "the file is gone: defaults";
    opts.Save();
    EXPECT_TRUE(disk.FileExists(kBesideOpts)) << "written back beside the program";
    EXPECT_FALSE(disk.DirectoryExists(kLocalData));
    EXPECT_FALSE(MadeAnyFolder(disk));

    // Removed again, so the next start finds nothing beside the program and takes the per-user
    // folder.
    ASSERT_TRUE(disk.DeleteFile(kBesideOpts));
    StartProcess();  // the next run is not
    EXPECT_EQ(GetDataFolder(), kLocalData);
    EXPECT_TRUE(disk.DirectoryExists(kLocalData));
}

TEST_F(PortableTest, AnEmptyOptionsFileGivesTheDefaultsAndIsWrittenInPlace) {
    // An empty file still makes the run portable: its existence decides, not its content.
    disk.AddFile(kBesideOpts, "");
    StartProcess();
    {
        TOptions opts;
        EXPECT_EQ(opts.Language, u"English");
        EXPECT_TRUE(opts.StartUp);
        EXPECT_TRUE(opts.UseRound);
        EXPECT_FALSE(opts.ExcludeSvc);
        EXPECT_EQ(disk.files[kBesideOpts], "") << "reading writes nothing";
        opts.Language = u"Deutsch";
        opts.Save();
    }
    // The saved form writes each option with its value in this order, ends every line in CR LF and
    // closes the section with a blank line, all in the same encoding as the seeded files.
    EXPECT_EQ(disk.files[kBesideOpts],
              Utf16File(u"[Options]\r\nCurLang=Deutsch\r\nStartUp=1\r\nUseRound=1\r\nExcludeSvc=0\r\nShowRates=0\r\n\r\n"));
    EXPECT_EQ(TOptions().Language, u"Deutsch");
    // An options save alone creates no interfaces file, and its temporary file is gone.
    EXPECT_EQ(disk.FilesIn(u"/opt/pulsivo"), std::vector<std::u16string>{u"PvoOpts.ini"});
    EXPECT_FALSE(disk.DirectoryExists(kLocalData));
}

TEST_F(PortableTest, NoPortableUseWhenTheProgramsFolderIsUnknown) {
    // Where an unknown folder would point if it were taken as a path: the root of the drive, or
    // the current folder.
    disk.AddFile(u"\\PvoOpts.ini", "");
    disk.AddFile(u"PvoOpts.ini", "");
    // The program's path is unknown in two ways here: empty, and a bare file name with no folder
    // part.
    for (const char16_t* exe : {u"", u"Pulsivo.exe"}) {
        fake::Application().exePath = exe;
        StartProcess();
        EXPECT_EQ(GetDataFolder(), kLocalData) << Utf16ToUtf8(exe);
        EXPECT_EQ(OptsFilePath(), kUiOptsFile);
    }
}

TEST_F(PortableTest, TheEndOfTheProcessForgetsTheDecision) {
    disk.AddFile(kBesideOpts, "");
    // Calls set-up directly rather than through StartProcess, to show that set-up alone takes the
    // decision and teardown alone drops it.
    SetUpProcessWide();
    EXPECT_EQ(GetDataFolder(), kExeFolder);
    TearDownProcessWide();
    EXPECT_EQ(GetDataFolder(), kLocalData) << "outside a run, the per-user folder as always";
}

}  // namespace
}  // namespace pv
