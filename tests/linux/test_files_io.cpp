// Files and folders on the real file system, each test in a temporary folder of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/utf.h"
#include "temp_tree.h"

namespace pv::linuxsys {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

// A settings file as Windows writes it: a byte-order mark, CRLF line ends, text beyond ASCII.
const std::string kWindowsSettings =
    "\xEF\xBB\xBF[Options]\r\nIconSet=Cl\xC3\xA1sico\r\nLanguage=Fran\xC3\xA7" "ais\r\n\r\n[Interfaces]\r\nA=1\r\n";

// Tests the file layer returned by Files() against real files: whole-file reads and writes,
// temporary files, replacement with an optional backup, moves, deletes, existence checks, stamps,
// and folder creation and removal. Each test calls the layer with program paths from TTempTree's
// ProgramPath. It then checks the outcome on the native side through Path, ReadFile and Names, so
// every result is seen both through the layer and directly on disk. Many failure cases also check
// that nothing else in the folder changed. ModeOf reads a path's mode with stat and masks it with
// 07777, keeping only the permission, setuid, setgid and sticky bits; a failing stat is recorded
// as a test failure rather than aborting.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FilesTest : public ::testing::Test {
protected:
    // Files_ refers to whatever Files() returns; Tree_ gives each test a folder of its own for its
    // paths.
    IFiles& Files_ = Files();
    TTempTree Tree_;
};

TEST_F(FilesTest, WritesAndReadsBackByteForByteUnderAnyName) {
    // The names cover plain ASCII, accented letters inside a subfolder, and a name given as raw
    // UTF-8 bytes with a space, so each kind of text is converted to a native name.
    for (const std::string name : {"PvoOpts.ini", "Mes réglages/Grüße.ini", "with space/\xF0\x9F\x8C\x90 file.ini"}) {
        const std::u16string path = Tree_.ProgramPath(name);
        // The native parent folder is made beforehand because WriteFile does not create missing
        // folders; FailuresSayWhyAndTouchNothing shows it failing on a missing parent.
        const fs::path parent = fs::path(Tree_.Path(name)).parent_path();
        fs::create_directories(parent);
        ASSERT_TRUE(Files_.WriteFile(path, kWindowsSettings)) << name;
        // Reading through the tree checks the bytes actually on disk, so a write that altered line
        // ends or the byte-order mark fails here even if the layer's own read undid the change.
        EXPECT_EQ(Tree_.ReadFile(name), kWindowsSettings) << name;
        std::string read;
        ASSERT_TRUE(Files_.ReadFile(path, read)) << name;
        EXPECT_EQ(read, kWindowsSettings) << name;
    }
}

TEST_F(FilesTest, WriteLeavesExactlyTheNewContent) {
    const struct {
        const char* Label;
        std::string Old;
        std::string New;
    } cases[] = {
        {"shorter over longer", std::string(5000, 'x'), "short"},
        {"longer over shorter", "short", std::string(70000, 'y')},
        {"empty over some", "some", ""},
        {"a new file", "", "new"},
    };
    // Each case gets a file named after its label, so no case sees another case's file.
    for (const auto& c : cases) {
        const std::string name = std::string(c.Label) + ".ini";
        // An empty Old means no file is made beforehand, which is how the "a new file" case starts
        // with nothing there.
        if (!c.Old.empty()) Tree_.WriteFile(name, c.Old);
        ASSERT_TRUE(Files_.WriteFile(Tree_.ProgramPath(name), c.New)) << c.Label;
        // Comparing whole contents catches a write that does not truncate: "short" written over
        // 5000 x's would otherwise leave 4995 of them after it.
        EXPECT_EQ(Tree_.ReadFile(name), c.New) << c.Label;
    }
}

TEST_F(FilesTest, FailuresSayWhyAndTouchNothing) {
    std::string bytes = "untouched";
    EXPECT_FALSE(Files_.ReadFile(Tree_.ProgramPath("missing.ini"), bytes));
    EXPECT_FALSE(Files_.ReadFile(Tree_.ProgramPath(""), bytes));  // the folder itself
    // The output string is checked after both failed reads, so ReadFile must neither clear nor
    // partly fill it on failure.
    EXPECT_EQ(bytes, "untouched");

    const TFileResult missingParent = Files_.WriteFile(Tree_.ProgramPath("no/such/folder.ini"), "x");
    // A TFileResult converts to false on failure and still carries a non-empty Error text
    // explaining it.
    EXPECT_FALSE(missingParent);
    EXPECT_FALSE(missingParent.Error.empty());

    Tree_.MakeFolder("folder.ini");
    EXPECT_FALSE(Files_.WriteFile(Tree_.ProgramPath("folder.ini"), "x"));
    // The failed write onto a folder must leave the folder as a folder.
    EXPECT_TRUE(fs::is_directory(Tree_.Path("folder.ini")));

    // A FIFO in the file's place: no reader would ever come, and the call must not wait for one.
    ASSERT_EQ(::mkfifo(Tree_.Path("fifo.ini").c_str(), 0600), 0);
    // No reader ever opens this FIFO, so the test can finish only if the write returns false
    // instead of blocking.
    EXPECT_FALSE(Files_.WriteFile(Tree_.ProgramPath("fifo.ini"), "x"));
    // The same holds for a read, which would otherwise wait for a writer that never comes.
    EXPECT_FALSE(Files_.ReadFile(Tree_.ProgramPath("fifo.ini"), bytes));
}

TEST_F(FilesTest, PathsThatNameNoFileFailWithoutReachingAnother) {
    // Each would otherwise name a file beside the one meant: the text before the NUL, or a name
    // with a replacement character.
    Tree_.WriteFile("a", "keep");
    // ProgramPath("") yields the tree's root in program form; the broken names below are appended
    // to it.
    const std::u16string root = Tree_.ProgramPath("");
    // One path holds an embedded NUL after "a", one ends in a lone unit from the UTF-16 surrogate
    // range, and one has "a" followed by such a unit; none of them can become a native name
    // unchanged.
    const std::u16string broken[] = {root + u"a" + std::u16string(1, u'\0') + u"b", root + char16_t(0xD800),
                                     root + u"a" + char16_t(0xDC00)};
    // Every entry point that takes a path is tried with each broken path, including MoveFile with
    // the broken path as its target, so none of them may fall back to a truncated or substituted
    // name.
    for (const std::u16string& path : broken) {
        std::string bytes;
        EXPECT_FALSE(Files_.ReadFile(path, bytes));
        const TFileResult written = Files_.WriteFile(path, "lost");
        EXPECT_FALSE(written);
        EXPECT_FALSE(written.Error.empty());
        EXPECT_FALSE(Files_.FileExists(path));
        EXPECT_FALSE(Files_.DeleteFile(path));
        EXPECT_FALSE(Files_.CreateDir(path));
        EXPECT_TRUE(Files_.CreateTempFile(path).empty());
        EXPECT_FALSE(Files_.MoveFile(root + u"a", path));
    }
    // Only "a" remains, with its original text, so no call wrote, moved or deleted a file under a
    // neighbouring name.
    EXPECT_EQ(Tree_.Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(Tree_.ReadFile("a"), "keep");
}

TEST_F(FilesTest, TemporaryFilesAreNewPrivateAndInTheFolder) {
    const std::u16string folder = Tree_.ProgramPath("sub folder");
    Tree_.MakeFolder("sub folder");
    const std::u16string first = Files_.CreateTempFile(folder);
    // The second call passes the same folder with a trailing backslash, which must be taken as the
    // same folder.
    const std::u16string second = Files_.CreateTempFile(folder + u"\\");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // Two distinct names and two entries in the folder show that each call creates a new file, not
    // just a name.
    EXPECT_EQ(Tree_.Names("sub folder").size(), 2u);
    for (const std::u16string& path : {first, second}) {
        const std::string native = Utf16ToUtf8(path);
        EXPECT_EQ(fs::path(native).parent_path(), fs::path(Tree_.Path("sub folder")));
        EXPECT_EQ(fs::file_size(native), 0u);
        // Both files are empty and have mode 0600, readable and writable by their owner only.
        EXPECT_EQ(ModeOf(native), 0600u);
    }
    // A folder that does not exist makes CreateTempFile return an empty path, its sign of failure.
    EXPECT_TRUE(Files_.CreateTempFile(Tree_.ProgramPath("missing")).empty());
}

// What the folder holds after a replace, by how it started.
struct TReplaceCase {
    const char* Label;
    // TargetExists and BackupExists say which files are there before the call, and WithBackup says
    // whether a backup name is passed. NamesAfter lists the names expected afterwards, in any
    // order, since the test sorts them.
    bool TargetExists;
    bool WithBackup;
    bool BackupExists;
    std::vector<std::string> NamesAfter;
};

TEST_F(FilesTest, ReplacePutsTheNewFileInPlaceAndLeavesNoStrayFile) {
    const TReplaceCase cases[] = {
        {"target and backup name", true, true, false, {"PvoOpts.ini", "PvoOpts.bak"}},
        {"a backup file is replaced", true, true, true, {"PvoOpts.ini", "PvoOpts.bak"}},
        {"no backup name", true, false, false, {"PvoOpts.ini"}},
        {"no target", false, true, true, {"PvoOpts.ini", "PvoOpts.bak"}},
        {"no target, no backup", false, false, false, {"PvoOpts.ini"}},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh tree rather than the fixture's, so files left by an earlier case
        // cannot show up in the names compared.
        TTempTree tree;
        if (c.TargetExists) tree.WriteFile("PvoOpts.ini", "old");
        if (c.BackupExists) tree.WriteFile("PvoOpts.bak", "previous backup");
        tree.WriteFile("new.tmp", kWindowsSettings);
        // An empty backup path asks for no backup at all.
        const TFileResult r = Files_.ReplaceFile(tree.ProgramPath("PvoOpts.ini"), tree.ProgramPath("new.tmp"),
                                                 c.WithBackup ? tree.ProgramPath("PvoOpts.bak") : u"");
        ASSERT_TRUE(r) << c.Label << ": " << Utf16ToUtf8(r.Error);
        EXPECT_EQ(tree.ReadFile("PvoOpts.ini"), kWindowsSettings) << c.Label;
        std::vector<std::string> expected = c.NamesAfter;
        // The expected names are sorted before comparing, so Names() must return its names sorted.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tree.Names(), expected) << c.Label;
        if (c.WithBackup) {
            // The old target under the backup name; without a target the backup name is left as it was.
            EXPECT_EQ(tree.ReadFile("PvoOpts.bak"), c.TargetExists ? "old" : "previous backup") << c.Label;
        }
    }
}

TEST_F(FilesTest, ReplaceKeepsTheTargetsPermissions) {
    Tree_.WriteFile("PvoOpts.ini", "old");
    ::chmod(Tree_.Path("PvoOpts.ini").c_str(), 0640);
    const std::u16string temp = Files_.CreateTempFile(Tree_.ProgramPath(""));
    ASSERT_TRUE(Files_.WriteFile(temp, "new"));
    // Because the temporary file is 0600, finding 0640 after the replace can only mean the old
    // target's mode was carried over.
    ASSERT_EQ(ModeOf(Utf16ToUtf8(temp)), 0600u);
    ASSERT_TRUE(Files_.ReplaceFile(Tree_.ProgramPath("PvoOpts.ini"), temp, Tree_.ProgramPath("PvoOpts.bak")));
    EXPECT_EQ(ModeOf(Tree_.Path("PvoOpts.ini")), 0640u);
    EXPECT_EQ(Tree_.ReadFile("PvoOpts.ini"), "new");
}

TEST_F(FilesTest, AFailedReplaceSaysWhereTheTargetIs) {
    // A folder in the file's place is never replaced.
    Tree_.MakeFolder("PvoOpts.ini");
    Tree_.WriteFile("new.tmp", "new");
    TFileResult r = Files_.ReplaceFile(Tree_.ProgramPath("PvoOpts.ini"), Tree_.ProgramPath("new.tmp"), u"");
    EXPECT_FALSE(r);
    // Target reports where the target stands after a failure; Intact means it is still at its
    // path, as the checks after it confirm.
    EXPECT_EQ(r.Target, TTargetState::Intact);
    EXPECT_TRUE(fs::is_directory(Tree_.Path("PvoOpts.ini")));
    // The replacement file also stays where it was, with its content.
    EXPECT_EQ(Tree_.ReadFile("new.tmp"), "new");

    // A replacement that is not there leaves the target where it was, with or without a backup name.
    Tree_.WriteFile("Other.ini", "old");
    // The replace runs once without and once with a backup name; in both runs the failed call must
    // leave the target with its old text.
    for (const std::u16string& backup : {std::u16string(), Tree_.ProgramPath("Other.bak")}) {
        r = Files_.ReplaceFile(Tree_.ProgramPath("Other.ini"), Tree_.ProgramPath("gone.tmp"), backup);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.Error.empty());
        EXPECT_EQ(r.Target, TTargetState::Intact);
        EXPECT_EQ(Tree_.ReadFile("Other.ini"), "old");
    }
}

TEST_F(FilesTest, AnUnwritableFolderRefusesNewNamesButNotTheFileItself) {
    // The test is skipped when file modes are not enforced, because the 0500 folder below would
    // then still accept new names.
    if (test::IgnoresFileModes()) GTEST_SKIP() << "running as root: file modes do not apply";
    Tree_.WriteFile("locked/PvoOpts.ini", "old");
    Tree_.WriteFile("new.tmp", "new");
    ::chmod(Tree_.Path("locked").c_str(), 0500);
    EXPECT_TRUE(Files_.CreateTempFile(Tree_.ProgramPath("locked")).empty());
    // Replacing needs to put names into the locked folder, which its mode forbids, so the call
    // fails and must report the target intact.
    const TFileResult r = Files_.ReplaceFile(Tree_.ProgramPath("locked/PvoOpts.ini"), Tree_.ProgramPath("new.tmp"),
                                             Tree_.ProgramPath("locked/PvoOpts.bak"));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Target, TTargetState::Intact);
    EXPECT_EQ(Tree_.ReadFile("locked/PvoOpts.ini"), "old");
    EXPECT_FALSE(Files_.CreateDir(Tree_.ProgramPath("locked/sub")));
    // The file itself stays writable in place.
    EXPECT_TRUE(Files_.WriteFile(Tree_.ProgramPath("locked/PvoOpts.ini"), "in place"));
    EXPECT_EQ(Tree_.ReadFile("locked/PvoOpts.ini"), "in place");
    // Only the original file remains: no temporary file, backup or subfolder appeared in the
    // locked folder.
    EXPECT_EQ(Tree_.Names("locked"), std::vector<std::string>{"PvoOpts.ini"});
}

TEST_F(FilesTest, MoveReplacesFilesOnly) {
    Tree_.WriteFile("from", "moved");
    Tree_.WriteFile("to", "replaced");
    ASSERT_TRUE(Files_.MoveFile(Tree_.ProgramPath("from"), Tree_.ProgramPath("to")));
    EXPECT_EQ(Tree_.Names(), std::vector<std::string>{"to"});
    EXPECT_EQ(Tree_.ReadFile("to"), "moved");

    EXPECT_FALSE(Files_.MoveFile(Tree_.ProgramPath("from"), Tree_.ProgramPath("to")));  // gone now
    Tree_.MakeFolder("folder");
    Tree_.MakeFolder("empty");
    // Moving a folder onto an empty folder also fails, so MoveFile only ever moves files.
    EXPECT_FALSE(Files_.MoveFile(Tree_.ProgramPath("folder"), Tree_.ProgramPath("empty")));
    EXPECT_EQ(Tree_.ReadFile("to"), "moved");
}

TEST_F(FilesTest, DeleteRemovesFilesNotFolders) {
    Tree_.WriteFile("file", "x");
    Tree_.MakeFolder("folder");
    EXPECT_TRUE(Files_.DeleteFile(Tree_.ProgramPath("file")));
    // A second delete fails because the file is already gone.
    EXPECT_FALSE(Files_.DeleteFile(Tree_.ProgramPath("file")));
    EXPECT_FALSE(Files_.DeleteFile(Tree_.ProgramPath("folder")));
    EXPECT_EQ(Tree_.Names(), std::vector<std::string>{"folder"});
}

TEST_F(FilesTest, ExistenceByKind) {
    Tree_.WriteFile("file", "x");
    Tree_.MakeFolder("folder");
    // Symlinks are followed: a link counts as whatever it points to, and a dangling link counts as
    // nothing.
    fs::create_symlink(Tree_.Path("file"), Tree_.Path("link to file"));
    fs::create_symlink(Tree_.Path("folder"), Tree_.Path("link to folder"));
    fs::create_symlink(Tree_.Path("nowhere"), Tree_.Path("dangling"));
    const struct {
        const char* Name;
        bool File;
        bool Folder;
    } cases[] = {
        {"file", true, false},          {"folder", false, true},          {"link to file", true, false},
        {"link to folder", false, true}, {"dangling", false, false},      {"missing", false, false},
    };
    for (const auto& c : cases) {
        const std::u16string path = Tree_.ProgramPath(c.Name);
        EXPECT_EQ(Files_.FileExists(path), c.File) << c.Name;
        EXPECT_EQ(Files_.DirectoryExists(path), c.Folder) << c.Name;
        // In every case FileStamp has a value exactly when FileExists is true.
        EXPECT_EQ(Files_.FileStamp(path).has_value(), c.File) << c.Name;
    }
}

TEST_F(FilesTest, StampFollowsTimeAndSize) {
    Tree_.WriteFile("file", "12345");
    // UTIME_OMIT leaves the access time as it is, while the modification time becomes
    // 1'700'000'000 s plus 123'456'789 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Tree_.Path("file").c_str(), times, 0), 0);
    const auto stamp = Files_.FileStamp(Tree_.ProgramPath("file"));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->Size, 5u);
    // LastWrite is in nanoseconds: 1'700'000'000 × 10^9 + 123'456'789 = 1'700'000'000'123'456'789.
    EXPECT_EQ(stamp->LastWrite, 1'700'000'000'123'456'789ull);

    // A write of the same size one nanosecond later is seen.
    const timespec later[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'790}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Tree_.Path("file").c_str(), later, 0), 0);
    // The optionals are compared whole, so this check fails if the stamp loses sub-second
    // precision.
    EXPECT_NE(Files_.FileStamp(Tree_.ProgramPath("file")), stamp);
}

TEST_F(FilesTest, CreateDirMakesMissingParentsPrivate) {
    Tree_.MakeFolder("config");
    ::chmod(Tree_.Path("config").c_str(), 0755);
    // The path mixes slashes with a trailing backslash; the three missing levels below config must
    // all be created.
    ASSERT_TRUE(Files_.CreateDir(Tree_.ProgramPath("config/a/b/pulsivo\\")));
    for (const char* level : {"config/a", "config/a/b", "config/a/b/pulsivo"}) {
        EXPECT_TRUE(fs::is_directory(Tree_.Path(level))) << level;
        EXPECT_EQ(ModeOf(Tree_.Path(level)), 0700u) << level;
    }
    EXPECT_EQ(ModeOf(Tree_.Path("config")), 0755u);  // what was there stays as it was

    EXPECT_FALSE(Files_.CreateDir(Tree_.ProgramPath("config/a")));  // already there
    Tree_.WriteFile("file", "x");
    // A path that runs through a regular file fails.
    EXPECT_FALSE(Files_.CreateDir(Tree_.ProgramPath("file/sub")));
    // An empty path fails as well.
    EXPECT_FALSE(Files_.CreateDir(u""));
}

TEST_F(FilesTest, RemoveDirRemovesEmptyFoldersOnly) {
    Tree_.MakeFolder("empty");
    Tree_.WriteFile("full/file", "x");
    Tree_.WriteFile("file", "x");
    EXPECT_TRUE(Files_.RemoveDir(Tree_.ProgramPath("empty")));
    EXPECT_FALSE(Files_.RemoveDir(Tree_.ProgramPath("full")));
    EXPECT_FALSE(Files_.RemoveDir(Tree_.ProgramPath("file")));
    EXPECT_FALSE(Files_.RemoveDir(Tree_.ProgramPath("missing")));
    // The parentheses keep the comma in the braced list from splitting the macro's arguments.
    EXPECT_EQ(Tree_.Names(), (std::vector<std::string>{"file", "full"}));
}

}  // namespace
}  // namespace pv::linuxsys
