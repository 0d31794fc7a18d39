#pragma once
// An in-memory file system for the native tests, with read-only folders and files and injected
// failures. Paths use "\" (or "/") as delimiter and compare exactly.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace pv::fake {

class FakeFiles : public IFiles {
public:
    bool ReadFile(const std::u16string& path, std::string& bytes) override;
    TFileResult WriteFile(const std::u16string& path, const std::string& bytes) override;
    std::u16string CreateTempFile(const std::u16string& folder) override;
    TFileResult ReplaceFile(const std::u16string& target, const std::u16string& replacement,
                            const std::u16string& backup) override;
    TFileResult MoveFile(const std::u16string& from, const std::u16string& to) override;
    bool DeleteFile(const std::u16string& path) override;
    bool FileExists(const std::u16string& path) override { return files.count(path) != 0; }
    std::optional<TFileStamp> FileStamp(const std::u16string& path) override;
    bool DirectoryExists(const std::u16string& path) override;
    bool CreateDir(const std::u16string& path) override;
    bool RemoveDir(const std::u16string& path) override;
    std::u16string SpecialFolderPath(int csidl) override;

    // Test set-up: a folder with all its parents, a file (its folder created too).
    void AddDir(const std::u16string& path);
    void AddFile(const std::u16string& path, const std::string& bytes);
    // Names of the files directly in a folder.
    std::vector<std::u16string> FilesIn(const std::u16string& folder) const;

    std::map<std::u16string, std::string> files;
    // The time of each file's last write. Every write, new temporary file and AddFile takes the next
    // tick of a clock that never goes back (not even when the fake is reset); a replace or move
    // carries the moved file's time along. An edit of `files` made directly keeps the file's time,
    // as a tool would that puts the time back: use AddFile for an edit the program is to notice.
    std::map<std::u16string, std::uint64_t> writeTimes;
    std::set<std::u16string> dirs;            // without trailing delimiter
    std::set<std::u16string> readOnlyDirs;    // nothing can be created, renamed or deleted in them
    std::set<std::u16string> readOnlyFiles;
    std::set<std::u16string> unreadable;      // exist, but reading fails (locked)
    std::map<int, std::u16string> specialFolders;

    // Injected failures.
    bool failReplace = false;     // every replace fails, as an interrupted save would
    bool failWrites = false;      // every write fails (a full disk: nothing of the file changes)
    // How the next replace fails half-way, as the system's does. Removed: the replacement could not
    // be renamed; the target keeps its name when a backup name was given, else it is gone.
    // MovedAside: the replacement could not be moved after the target had gone to the backup name,
    // or without one to a name of the system's choosing ("~replaced<n>" in its folder).
    TTargetState replaceLeavesTarget = TTargetState::Intact;
    bool failMoves = false;       // every move fails (another program holds the file open)
    std::set<std::u16string> heldOpen;  // moves of these files fail (another program holds them open)
    // The next write to such a path stops after this many bytes and fails (a failing device): the
    // bytes written stand over the old content, whose tail stays, as WriteFile describes.
    std::map<std::u16string, std::size_t> writeStopsAfter;

    std::vector<std::u16string> log;  // "write <path>", "replace <target> <- <replacement>", ...
    int tempCounter = 0;
};

FakeFiles& Disk();

// The parent folder of a path (without trailing delimiter), "" for none.
std::u16string ParentOf(const std::u16string& path);

}  // namespace pv::fake
