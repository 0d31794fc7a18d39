#pragma once
// Files and folders: whole-file reads and writes, the replace step of a safe save, folder tests,
// and the shell's special folders. Paths are full paths in the system's own form.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/service.h"

namespace pv {

// Where a failed replace left the file it was to replace.
enum class TTargetState : std::uint8_t {
    Intact,      // where it was, as it was (the replacement too)
    Removed,     // gone; the replacement still has its own name
    MovedAside,  // under the backup name (without one, a name of the system's choosing); the
                 // replacement still has its own name
};

// The outcome of a file operation; on failure Error holds the system's reason as text.
struct TFileResult {
    bool Ok = true;
    std::u16string Error;
    TTargetState Target = TTargetState::Intact;
    explicit operator bool() const { return Ok; }
    static TFileResult Failed(std::u16string reason, TTargetState target = TTargetState::Intact) {
        return {false, std::move(reason), target};
    }
};

// What a write to a file changes and the system tells without opening it: the time of the last
// write (in the system's own units) and the size. Equal stamps mean the file was not written since,
// as far as the file system can tell.
struct TFileStamp {
    std::uint64_t LastWrite = 0;
    std::uint64_t Size = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

class IFiles {
public:
    virtual ~IFiles() = default;
    // The whole content of a file; false when it does not exist or cannot be read.
    virtual bool ReadFile(const std::u16string& path, std::string& bytes) = 0;
    // Creates the file or writes over it from its start, and cuts it to the new length only after
    // every byte is written; then flushes it to the disk. Space for a longer content is claimed
    // before any byte changes, so a full disk leaves the old content as it was. A write that fails
    // midway leaves the bytes written so far over the old content, whose tail stays.
    virtual TFileResult WriteFile(const std::u16string& path, const std::string& bytes) = 0;
    // Creates a new, empty file with a unique name in the folder; empty text when that is impossible.
    virtual std::u16string CreateTempFile(const std::u16string& folder) = 0;
    // Puts the replacement in the place of the target; the target keeps its attributes and security
    // when it exists. The old target goes to the backup name (a file of that name is replaced), in
    // the same folder: after a success it is there, and after a failure Target says where it is
    // now. Without a backup name the old target is removed, and a failure can leave it under a name
    // that nobody can know. When there is no target the backup name is left as it is.
    virtual TFileResult ReplaceFile(const std::u16string& target, const std::u16string& replacement,
                                    const std::u16string& backup) = 0;
    // Renames a file, replacing whatever file has the new name, written through to the disk.
    virtual TFileResult MoveFile(const std::u16string& from, const std::u16string& to) = 0;
    virtual bool DeleteFile(const std::u16string& path) = 0;
    virtual bool FileExists(const std::u16string& path) = 0;
    // The stamp of a file, from its directory entry (the file is not opened, so a file that another
    // program holds locked has one too); none when there is no such file or it is a folder.
    virtual std::optional<TFileStamp> FileStamp(const std::u16string& path) = 0;
    virtual bool DirectoryExists(const std::u16string& path) = 0;
    // Creates a directory; false when it exists already. Windows creates one level (the parent must
    // exist); Linux creates missing parents too, as its conventions for per-user folders ask.
    virtual bool CreateDir(const std::u16string& path) = 0;
    virtual bool RemoveDir(const std::u16string& path) = 0;
    // The path of a shell special folder by its CSIDL number, never creating it; empty text when
    // the folder cannot be determined.
    virtual std::u16string SpecialFolderPath(int csidl) = 0;
};

inline IFiles& Files() { return Service<IFiles>::Get(); }

}  // namespace pv
