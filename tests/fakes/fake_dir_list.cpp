/*
 * Keeps a folder tree in memory for tests. Paths are normalised to forward slashes, and adding a
 * file or folder first creates any missing parents, each of which lists the new name once. List
 * and ReadFile count their calls and return empty or false for unknown paths.
 */
#include "fakes/fake_dir_list.h"

namespace pv {

template <> IDirList& DefaultService<IDirList>() { return fake::Dirs(); }

namespace fake {

FakeDirList& Dirs() {
    static FakeDirList s;
    return s;
}

void ResetDirList() { Dirs() = FakeDirList{}; }

// Backslashes become slashes, runs of slashes collapse to one, and trailing slashes are dropped
// unless the path is just "/": "C:\a\\b\" becomes "C:/a/b".
std::u16string FakeDirList::Normalise(const std::u16string& path) {
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'\\') c = u'/';
        if (c == u'/' && !out.empty() && out.back() == u'/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == u'/') out.pop_back();
    return out;
}

// The parent gets the child's name only when the node is first made; an existing node keeps its
// first directory flag. A path with no slash, such as "C:", becomes a root with no parent.
FakeDirList::Node& FakeDirList::Ensure(const std::u16string& path, bool directory) {
    auto it = nodes.find(path);
    if (it != nodes.end()) return it->second;
    const std::size_t slash = path.rfind(u'/');
    if (slash != std::u16string::npos && slash > 0) {
        Ensure(path.substr(0, slash), true).children.push_back(path.substr(slash + 1));
    } else if (slash == 0 && path.size() > 1) {
        Ensure(u"/", true).children.push_back(path.substr(1));
    }
    Node& n = nodes[path];
    n.directory = directory;
    return n;
}

void FakeDirList::AddFile(const std::u16string& path, std::vector<std::uint8_t> bytes) {
    Ensure(Normalise(path), false).bytes = std::move(bytes);
}

void FakeDirList::AddFolder(const std::u16string& path, bool hidden, bool system) {
    Node& n = Ensure(Normalise(path), true);
    n.hidden = hidden;
    n.system = system;
}

std::vector<TDirEntry> FakeDirList::List(const std::u16string& folder) {
    ++listings;
    std::vector<TDirEntry> out;
    const std::u16string key = Normalise(folder);
    auto it = nodes.find(key);
    if (it == nodes.end() || !it->second.directory) return out;
    // With listDots set, "." and ".." come first, both marked as folders.
    if (listDots) {
        out.push_back({u".", true, false, false});
        out.push_back({u"..", true, false, false});
    }
    for (const auto& name : it->second.children) {
        // Children of the root are joined without a doubled slash; at() finds each child because
        // Ensure created it alongside the name.
        const Node& child = nodes.at(key == u"/" ? u"/" + name : key + u"/" + name);
        out.push_back({name, child.directory, child.hidden, child.system});
    }
    return out;
}

bool FakeDirList::FileExists(const std::u16string& path) {
    auto it = nodes.find(Normalise(path));
    return it != nodes.end() && !it->second.directory;
}

bool FakeDirList::ReadFile(const std::u16string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes) {
    ++reads;
    auto it = nodes.find(Normalise(path));
    // Reads are counted even when they fail; a file larger than maxSize fails and leaves bytes
    // untouched.
    if (it == nodes.end() || it->second.directory || it->second.bytes.size() > maxSize) return false;
    bytes = it->second.bytes;
    return true;
}

}  // namespace fake
}  // namespace pv
