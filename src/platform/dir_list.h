#pragma once
// Folder listing and whole-file reads, for the icon-set catalogue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/service.h"

namespace pv {

struct TDirEntry {
    std::u16string Name;  // as the file system gives it
    bool Directory = false;
    bool Hidden = false;
    bool System = false;
};

class IDirList {
public:
    virtual ~IDirList() = default;
    // Every entry of the folder ("*.*"), in the order of the listing, with its attributes; the
    // platform's "." and ".." entries are included when it lists them. Empty when the folder does
    // not exist or cannot be read.
    virtual std::vector<TDirEntry> List(const std::u16string& folder) = 0;
    // True when the path names an existing file (not a folder).
    virtual bool FileExists(const std::u16string& path) = 0;
    // Reads a whole file of at most maxSize bytes. False when it is missing, unreadable or larger.
    virtual bool ReadFile(const std::u16string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes) = 0;
};

inline IDirList& DirList() { return Service<IDirList>::Get(); }

}  // namespace pv
