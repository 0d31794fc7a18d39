#pragma once
// A folder of the test's own under the system's temporary folder, removed with everything in it
// (modes taken away by a test are given back first), and small helpers to fill it.
#include <filesystem>
#include <string>
#include <vector>

namespace pv::linuxsys::test {

class TTempTree {
public:
    TTempTree();
    ~TTempTree();
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    // The folder's system path (UTF-8, no trailing slash).
    const std::string& Root() const { return Root_; }
    // A path below the folder ("a/b" gives "<root>/a/b").
    std::string Path(const std::string& relative) const { return Root_ + "/" + relative; }
    // The same path as the program writes it: UTF-16, the delimiter below the root a backslash.
    std::u16string ProgramPath(const std::string& relative) const;

    // Creates a file (and its missing folders) with the content.
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    // The sorted names directly in a folder of the tree ("" for the root).
    std::vector<std::string> Names(const std::string& relative = {}) const;

private:
    std::string Root_;
};

// True when this process ignores file modes (root): tests of unwritable folders then skip.
bool IgnoresFileModes();

}  // namespace pv::linuxsys::test
