// Folder listing and whole-file reads on Linux.
//
// The entries are those a listing on Windows would give the icon-set catalogue, in Linux's terms:
// "." and ".." are left out, a name that starts with a dot is hidden (the desktop's file managers
// hide it), nothing is a system file, and an entry is a folder when what it names is one (a
// symbolic link to a folder counts as a folder). A name the program could not name back (not
// UTF-8, or holding a '\') is left out. The order is the file system's; sorting is the caller's.
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/dir_list.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/native_path.h"

namespace pv {
namespace linuxsys {
namespace {

struct DirClose {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using TDir = std::unique_ptr<DIR, DirClose>;

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

bool NamesFolder(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

class LinuxDirList : public IDirList {
public:
    std::vector<TDirEntry> List(const std::u16string& folder) override {
        std::vector<TDirEntry> entries;
        const auto native = NativePath(folder);
        if (!native) return entries;
        const TDir dir(::opendir(native->empty() ? "." : native->c_str()));
        if (!dir) return entries;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (IsDotEntry(name)) continue;
            auto programName = ProgramPath(name);
            if (!programName) continue;
            TDirEntry e;
            e.Name = std::move(*programName);
            e.Directory = NamesFolder(dir.get(), *entry);
            e.Hidden = name.front() == '.';
            entries.push_back(std::move(e));
        }
        return entries;
    }

    bool FileExists(const std::u16string& path) override {
        const auto native = NativePath(path);
        struct stat info {};
        return native && ::stat(native->c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    }

    bool ReadFile(const std::u16string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes) override {
        const auto native = NativePath(path);
        return native && ReadWholeFile(*native, maxSize, bytes);
    }
};

}  // namespace
}  // namespace linuxsys

template <> IDirList& DefaultService<IDirList>() {
    static linuxsys::LinuxDirList list;
    return list;
}

}  // namespace pv
