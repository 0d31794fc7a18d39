// Saving a settings file as a whole: whatever fails, the file afterwards holds the new content or
// the old one, never nothing and never the new text over the tail of the old, and no other file
// stays in its folder.
#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_files.h"
#include "platform/errors.h"
#include "platform/utf.h"
#include "base/safe_save.h"

namespace pv {
namespace {

constexpr char16_t kFolder[] = u"C:\\Data";
constexpr char16_t kFile[] = u"C:\\Data\\PvoOpts.ini";
constexpr char16_t kFirstTemp[] = u"C:\\Data\\pvo1.tmp";  // the name the fake gives first

const std::string kNew = "[Options]\r\nCurLang=Deutsch\r\n";
const std::string kLongOld = "[Options]\r\nCurLang=Italiano\r\nStartUp=1\r\nUseRound=0\r\n";
const std::string kShortOld = "[Options]\r\n";
constexpr std::size_t kMidway = 22;  // past the start the new content shares with the old ones

// What holds the new content once the save is over.
enum class Outcome {
    New,       // the file
    Old,       // nobody: the file is as it was (absent when it was absent), and an error is raised
    KeptCopy,  // the temporary file, named in the error; the system had already taken the old file away
};

struct Case {
    const char* name;
    const std::string* before;  // the file's content before the save; nullptr: no file
    void (*fault)(fake::FakeFiles&);
    Outcome outcome;
};

void NoFault(fake::FakeFiles&) {}
void NoTempBeside(fake::FakeFiles& d) { d.readOnlyDirs.insert(kFolder); }

const Case kCases[] = {
    {"replaced through a temporary file", &kLongOld, NoFault, Outcome::New},
    {"first save", nullptr, NoFault, Outcome::New},
    {"replace refused", &kLongOld, [](fake::FakeFiles& d) { d.failReplace = true; }, Outcome::Old},
    {"disk full", &kLongOld, [](fake::FakeFiles& d) { d.failWrites = true; }, Outcome::Old},
    {"temporary file's write stops midway", &kLongOld, [](fake::FakeFiles& d) { d.writeStopsAfter[kFirstTemp] = kMidway; },
     Outcome::Old},
    // The replacement could not take the file's name. The old file either kept its name or went to
    // the backup name the save gave it, never to one the system picked.
    {"replacement not renamed: both keep their names", &kLongOld,
     [](fake::FakeFiles& d) { d.replaceLeavesTarget = TTargetState::Removed; }, Outcome::Old},
    {"old file moved aside: replacement moved in", &kShortOld,
     [](fake::FakeFiles& d) { d.replaceLeavesTarget = TTargetState::MovedAside; }, Outcome::New},
    {"old file moved aside, move refused: content written under the free name", &kLongOld,
     [](fake::FakeFiles& d) {
         d.replaceLeavesTarget = TTargetState::MovedAside;
         d.failMoves = true;
     },
     Outcome::New},
    {"old file moved aside, replacement held open, that write stops midway: old file moved back", &kLongOld,
     [](fake::FakeFiles& d) {
         d.replaceLeavesTarget = TTargetState::MovedAside;
         d.heldOpen.insert(kFirstTemp);
         d.writeStopsAfter[kFile] = kMidway;
     },
     Outcome::Old},
    {"old file moved aside, every move refused, that write stops midway: temporary file kept", &kLongOld,
     [](fake::FakeFiles& d) {
         d.replaceLeavesTarget = TTargetState::MovedAside;
         d.failMoves = true;
         d.writeStopsAfter[kFile] = kMidway;
     },
     Outcome::KeptCopy},
    // No temporary file can be created beside the file: it is written in place.
    {"in place", &kLongOld, NoTempBeside, Outcome::New},
    {"in place, write stops midway over a longer file", &kLongOld,
     [](fake::FakeFiles& d) {
         NoTempBeside(d);
         d.writeStopsAfter[kFile] = kMidway;
     },
     Outcome::Old},
    {"in place, write stops midway over a shorter file", &kShortOld,
     [](fake::FakeFiles& d) {
         NoTempBeside(d);
         d.writeStopsAfter[kFile] = kMidway;
     },
     Outcome::Old},
    {"in place, write stops before its first byte", &kLongOld,
     [](fake::FakeFiles& d) {
         NoTempBeside(d);
         d.writeStopsAfter[kFile] = 0;
     },
     Outcome::Old},
    {"in place, no file yet and the folder refuses it", nullptr, NoTempBeside, Outcome::Old},
    {"in place, disk full", &kShortOld,
     [](fake::FakeFiles& d) {
         NoTempBeside(d);
         d.failWrites = true;
     },
     Outcome::Old},
    {"in place, read-only file", &kLongOld,
     [](fake::FakeFiles& d) {
         NoTempBeside(d);
         d.readOnlyFiles.insert(kFile);
     },
     Outcome::Old},
    // The old content could not be put back after a failed write, so the file is not touched.
    {"in place, old file unreadable", &kLongOld,
     [](fake::FakeFiles& d) {
         NoTempBeside(d);
         d.unreadable.insert(kFile);
     },
     Outcome::Old},
};

bool IsTemporaryName(const std::u16string& name) { return name.starts_with(u"pvo") && name.ends_with(u".tmp"); }

class SafeSave : public ::testing::Test {
protected:
    void TearDown() override { fake::Disk() = fake::FakeFiles{}; }

    void Check(const Case& c) {
        disk = fake::FakeFiles{};
        disk.AddDir(kFolder);
        if (c.before != nullptr) disk.AddFile(kFile, *c.before);
        c.fault(disk);

        std::u16string error;
        try {
            SaveFileSafely(kFile, kNew);
        } catch (const EFileError& e) {
            error = e.Message;
        }

        const auto file = disk.files.find(kFile);
        const bool exists = file != disk.files.end();
        // Every file the save left beside the settings file.
        std::vector<std::u16string> others;
        for (const std::u16string& name : disk.FilesIn(kFolder))
            if (std::u16string(kFolder) + u"\\" + name != kFile) others.push_back(name);
        std::string left;
        for (const std::u16string& name : others) left += Utf16ToUtf8(name) + " ";
        const std::u16string namesTheFile = u"Cannot create file \"" + std::u16string(kFile) + u"\".";

        switch (c.outcome) {
            case Outcome::New:
                EXPECT_EQ(error, u"") << Utf16ToUtf8(error);
                ASSERT_TRUE(exists);
                EXPECT_EQ(file->second, kNew);
                EXPECT_TRUE(others.empty()) << left;
                break;
            case Outcome::Old:
                EXPECT_TRUE(error.starts_with(namesTheFile)) << Utf16ToUtf8(error);
                EXPECT_EQ(error.find(u".tmp"), std::u16string::npos) << Utf16ToUtf8(error);
                ASSERT_EQ(exists, c.before != nullptr);
                if (exists) EXPECT_EQ(file->second, *c.before);
                EXPECT_TRUE(others.empty()) << left;
                break;
            case Outcome::KeptCopy: {
                EXPECT_TRUE(error.starts_with(namesTheFile)) << Utf16ToUtf8(error);
                EXPECT_FALSE(exists) << "no half-written file under the settings file's name";
                ASSERT_EQ(others.size(), 1u) << left;
                ASSERT_TRUE(IsTemporaryName(others[0])) << left;
                const std::u16string kept = std::u16string(kFolder) + u"\\" + others[0];
                EXPECT_EQ(disk.files[kept], kNew);
                EXPECT_NE(error.find(u"\"" + kept + u"\""), std::u16string::npos) << Utf16ToUtf8(error);
                break;
            }
        }
    }

    fake::FakeFiles& disk = fake::Disk();
};

TEST_F(SafeSave, FileHoldsTheNewContentOrTheOldOneWhateverFails) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

}  // namespace
}  // namespace pv
