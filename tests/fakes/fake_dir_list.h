#pragma once
// An in-memory file system for folder listings and file reads. Paths may use "/" or "\"; both
// are the same delimiter here.
#include <map>
#include <string>
#include <vector>

#include "platform/dir_list.h"

namespace pv::fake {

class FakeDirList : public IDirList {
public:
    std::vector<TDirEntry> List(const std::u16string& folder) override;
    bool FileExists(const std::u16string& path) override;
    bool ReadFile(const std::u16string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes) override;

    // Adds a file (and every folder above it, as plain folders).
    void AddFile(const std::u16string& path, std::vector<std::uint8_t> bytes);
    // Adds a folder with attributes (and every folder above it).
    void AddFolder(const std::u16string& path, bool hidden = false, bool system = false);
    // Lists "." and ".." first in every folder, as Windows does.
    bool listDots = true;

    struct Node {
        bool directory = false;
        bool hidden = false;
        bool system = false;
        std::vector<std::uint8_t> bytes;
        std::vector<std::u16string> children;  // names in the order they were added
    };
    std::map<std::u16string, Node> nodes;  // by normalised path
    int reads = 0;
    int listings = 0;

private:
    static std::u16string Normalise(const std::u16string& path);
    Node& Ensure(const std::u16string& normalised, bool directory);
};

FakeDirList& Dirs();
void ResetDirList();

}  // namespace pv::fake
