#pragma once
// Files and folders: whole-file reads and writes, the replace step of a safe save, folder tests,
// and the shell's special folders. Paths are full paths in the system's own form.
#include <string>

#include "platform/service.h"

namespace pv {

// The outcome of a file operation; on failure Error holds the system's reason as text.
struct TFileResult {
    bool Ok = true;
    std::u16string Error;
    explicit operator bool() const { return Ok; }
    static TFileResult Failed(std::u16string reason) { return {false, std::move(reason)}; }
};

class IFiles {
public:
    virtual ~IFiles() = default;
    // The whole content of a file; false when it does not exist or cannot be read.
    virtual bool ReadFile(const std::u16string& path, std::string& bytes) = 0;
    // Creates or truncates the file and writes all of the bytes to the disk.
    virtual TFileResult WriteFile(const std::u16string& path, const std::string& bytes) = 0;
    // Creates a new, empty file with a unique name in the folder; empty text when that is impossible.
    virtual std::u16string CreateTempFile(const std::u16string& folder) = 0;
    // Puts the replacement in the place of the target; the target keeps its attributes and security
    // when it exists. On failure the target is left as it was.
    virtual TFileResult ReplaceFile(const std::u16string& target, const std::u16string& replacement) = 0;
    virtual bool DeleteFile(const std::u16string& path) = 0;
    virtual bool FileExists(const std::u16string& path) = 0;
    virtual bool DirectoryExists(const std::u16string& path) = 0;
    // Creates one directory level (the parent must exist).
    virtual bool CreateDir(const std::u16string& path) = 0;
    virtual bool RemoveDir(const std::u16string& path) = 0;
    // The path of a shell special folder by its CSIDL number, never creating it; empty text when
    // the folder cannot be determined.
    virtual std::u16string SpecialFolderPath(int csidl) = 0;
};

inline IFiles& Files() { return Service<IFiles>::Get(); }

}  // namespace pv
