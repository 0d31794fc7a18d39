/*
 * Implements the temporary tree. The constructor makes a unique folder with mkdtemp and throws
 * when it cannot; the destructor restores access and deletes the folder; the other members read,
 * write and list files relative to the root.
 */
#include "temp_tree.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/utf.h"

namespace pv::linuxsys::test {

namespace fs = std::filesystem;

TTempTree::TTempTree() {
    std::string pattern = (fs::temp_directory_path() / "pv-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Root_ = pattern;
}

TTempTree::~TTempTree() {
    std::error_code error;
    // Folders a test made unwritable or unreadable are opened up again, or they would stay.
    for (auto it = fs::recursive_directory_iterator(Root_, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::permissions(Root_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(Root_, error);
}

std::u16string TTempTree::ProgramPath(const std::string& relative) const {
    std::u16string below = Utf8ToUtf16(relative);
    std::replace(below.begin(), below.end(), u'/', u'\\');
    // Only the part below the root is converted: root "/tmp/pv-files-x" with "a/b" gives
    // "/tmp/pv-files-x\a\b".
    return Utf8ToUtf16(Root_) + u"\\" + below;
}

void TTempTree::WriteFile(const std::string& relative, const std::string& content) const {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failure to open or write throws runtime_error.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string TTempTree::ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream content;
    // A missing file yields an empty string.
    content << in.rdbuf();
    return content.str();
}

void TTempTree::MakeFolder(const std::string& relative) const { fs::create_directories(Path(relative)); }

std::vector<std::string> TTempTree::Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(relative.empty() ? Root_ : Path(relative)))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, hence the sort; a missing folder throws
    // filesystem_error.
    std::sort(names.begin(), names.end());
    return names;
}

bool IgnoresFileModes() { return ::geteuid() == 0; }

}  // namespace pv::linuxsys::test
