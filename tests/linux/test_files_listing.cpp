// Folder listings and bounded reads for the icon-set catalogue, on the real file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/dir_list.h"
#include "platform/utf.h"
#include "temp_tree.h"

namespace pv::linuxsys {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

// Tests DirList(), which lists a folder's entries with their kind and reads whole files up to a
// size limit. Listed turns a listing into TSeen records sorted by name, first checking that no
// entry has System set, so that tests can compare whole listings with ==. TSeen orders by name
// alone but compares all of its fields. The tests build folders, files, symlinks, names that are
// not valid UTF-8 or that hold a backslash, FIFOs and a sparse file, and then check what is listed
// and what ReadFile accepts. They also check that a refused read leaves the output buffer as it
// was.
struct TSeen {
    std::u16string Name;
    bool Directory;
    bool Hidden;
    friend bool operator<(const TSeen& a, const TSeen& b) { return a.Name < b.Name; }
    friend bool operator==(const TSeen&, const TSeen&) = default;
};

std::vector<TSeen> Listed(const std::u16string& folder) {
    std::vector<TSeen> seen;
    for (const TDirEntry& e : DirList().List(folder)) {
        EXPECT_FALSE(e.System) << Utf16ToUtf8(e.Name);
        seen.push_back({e.Name, e.Directory, e.Hidden});
    }
    // Sorting makes the comparison independent of the order in which the system returns entries.
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST(DirList, ListsWhatTheProgramCanNameWithItsKind) {
    TTempTree tree;
    tree.MakeFolder("IconSets/Clásico");
    tree.MakeFolder("IconSets/Dark set");
    tree.MakeFolder("IconSets/.git");
    tree.WriteFile("IconSets/readme.txt", "x");
    tree.WriteFile("IconSets/.directory", "x");
    // The folder link is expected to be listed as a folder and the dangling link as a non-folder,
    // so an entry's kind follows its link whenever the link resolves.
    fs::create_directory_symlink(tree.Path("IconSets/Dark set"), tree.Path("IconSets/Linked"));
    fs::create_symlink(tree.Path("IconSets/nowhere"), tree.Path("IconSets/dangling"));
    // Names the program could not name back: left out, never shown under a name of another file.
    tree.WriteFile("IconSets/bad\xFF.png", "x");
    // A backslash cannot belong to a program name, because program paths use it as a separator, as
    // the trailing-backslash form below shows.
    tree.MakeFolder("IconSets/back\\slash");

    // Names starting with a dot are reported as Hidden, and the two entries that cannot be named
    // are absent.
    const std::vector<TSeen> expected = {
        {u".directory", false, true}, {u".git", true, true},         {u"Clásico", true, false},
        {u"Dark set", true, false},   {u"Linked", true, false},      {u"dangling", false, false},
        {u"readme.txt", false, false},
    };
    // Either delimiter, with or without a trailing one.
    for (const std::u16string& folder : {tree.ProgramPath("IconSets"), tree.ProgramPath("IconSets") + u"\\",
                                         Utf8ToUtf16(tree.Path("IconSets/"))})
        EXPECT_EQ(Listed(folder), expected) << Utf16ToUtf8(folder);
}

TEST(DirList, MissingEmptyOrUnnamableFoldersListNothing) {
    TTempTree tree;
    tree.MakeFolder("empty");
    tree.WriteFile("file", "x");
    EXPECT_TRUE(DirList().List(tree.ProgramPath("empty")).empty());
    EXPECT_TRUE(DirList().List(tree.ProgramPath("missing")).empty());
    EXPECT_TRUE(DirList().List(tree.ProgramPath("file")).empty());
    // A folder path ending in a lone surrogate unit lists nothing.
    EXPECT_TRUE(DirList().List(tree.ProgramPath("") + char16_t(0xD800)).empty());
}

TEST(DirList, ReadsFilesUpToTheLimitOnly) {
    TTempTree tree;
    // The content is 8 + 100 = 108 bytes, so the limit cases below sit at 108 and 107.
    const std::string content = "\x89PNG\r\n\x1a\n" + std::string(100, '\0');
    tree.WriteFile("001.png", content);
    tree.MakeFolder("folder.png");
    const struct {
        const char* Label;
        std::string Name;
        std::size_t Limit;
        bool Read;
    } cases[] = {
        {"under the limit", "001.png", 4096, true},
        {"exactly the limit", "001.png", content.size(), true},
        {"one byte over", "001.png", content.size() - 1, false},
        {"missing", "002.png", 4096, false},
        {"a folder", "folder.png", 4096, false},
    };
    for (const auto& c : cases) {
        // bytes starts as {1, 2, 3} so that a failed read can be seen to leave it untouched.
        std::vector<std::uint8_t> bytes = {1, 2, 3};
        EXPECT_EQ(DirList().ReadFile(tree.ProgramPath(c.Name), c.Limit, bytes), c.Read) << c.Label;
        if (c.Read) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content) << c.Label;
        } else {
            EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3})) << c.Label;
        }
    }
}

TEST(DirList, RefusesHugeAndEndlessFilesWithoutReadingThem) {
    TTempTree tree;
    // A sparse file of 64 GiB: read whole it would exhaust the memory; refused from its size.
    tree.WriteFile("huge.png", "");
    // truncate sets the length without writing any data, so the file takes almost no space on
    // disk.
    ASSERT_EQ(::truncate(tree.Path("huge.png").c_str(), 64ll << 30), 0);
    // A FIFO in a picture's place: opening or reading it would wait for a writer forever.
    ASSERT_EQ(::mkfifo(tree.Path("fifo.png").c_str(), 0600), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(DirList().ReadFile(tree.ProgramPath("huge.png"), 1 << 20, bytes));
    EXPECT_FALSE(DirList().ReadFile(tree.ProgramPath("fifo.png"), 1 << 20, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(DirList().FileExists(tree.ProgramPath("huge.png")));
    // The tree's root is a folder, so FileExists is false for it.
    EXPECT_FALSE(DirList().FileExists(tree.ProgramPath("")));
}

}  // namespace
}  // namespace pv::linuxsys
