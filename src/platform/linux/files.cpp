// Files and folders on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/native_path.h"
#include "platform/linux/xdg_folders.h"

namespace pv {
namespace linuxsys {
namespace {

// Larger files are not ours to read whole (the settings and language files are a few kilobytes).
constexpr std::size_t kMaxReadSize = 64ll * 1024 * 1024;
// mkostemps fills in the X's and keeps the suffix.
constexpr std::string_view kTempStem = "pvoXXXXXX";
constexpr std::string_view kTempSuffix = ".tmp";
// New files are readable by others as the user's umask allows, as an editor's would be.
constexpr mode_t kNewFileMode = 0666;
// Folders the program creates for the user's own data are private, as the base-directory rules ask.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr int kCsidlLocalAppData = 28;  // CSIDL_LOCAL_APPDATA

TFileResult Failed(int error, TTargetState target = TTargetState::Intact) {
    return TFileResult::Failed(ErrorText(error), target);
}

// A path the program gave that names no file (see NativePath) fails as an invalid argument would.
TFileResult BadPath() { return Failed(EINVAL); }

std::optional<struct stat> Status(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

// The folder part of a system path ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a finished rename durable. Some file systems refuse fsync on a folder: the rename stands
// all the same, so that is no failure of the call.
void SyncFolderOf(const std::string& path) {
    const TFileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.Get());
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Gives the replacement the target's permissions and, where we may, its owner and group.
void TakeOverOwnership(const std::string& replacement, const struct stat& target) {
    ::chmod(replacement.c_str(), target.st_mode & 07777);
    if (::chown(replacement.c_str(), target.st_uid, target.st_gid) != 0) {
        // Only the owner matters to us when the group cannot be kept (not a member of it).
        [[maybe_unused]] const int ignored = ::chown(replacement.c_str(), static_cast<uid_t>(-1), target.st_gid);
    }
}

bool SyncFile(const std::string& path) {
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file && ::fsync(file.Get()) == 0;
}

class LinuxFiles : public IFiles {
public:
    bool ReadFile(const std::u16string& path, std::string& bytes) override {
        const auto native = NativePath(path);
        if (!native) return false;
        std::string content;
        if (!ReadWholeFile(*native, kMaxReadSize, content)) return false;
        bytes = std::move(content);
        return true;
    }

    TFileResult WriteFile(const std::u16string& path, const std::string& bytes) override {
        const auto native = NativePath(path);
        if (!native) return BadPath();
        // No O_TRUNC: the old content stays whole until the new one is written. O_NONBLOCK: a FIFO
        // in the file's place fails at once instead of waiting for a reader.
        const TFileDescriptor file(
            ::open(native->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, kNewFileMode));
        if (!file) return Failed(errno);
        struct stat info {};
        if (::fstat(file.Get(), &info) != 0) return Failed(errno);
        if (!S_ISREG(info.st_mode)) return Failed(EINVAL);
        const off_t end = static_cast<off_t>(bytes.size());
        if (end > info.st_size) {
            // Claims the space first: a full disk fails here, before any byte of the old content changes.
            if (const int error = ::posix_fallocate(file.Get(), 0, end); error != 0) return Failed(error);
        }
        if (!WriteAll(file.Get(), bytes)) return Failed(errno);
        if (::ftruncate(file.Get(), end) != 0 || ::fsync(file.Get()) != 0) return Failed(errno);
        return {};
    }

    std::u16string CreateTempFile(const std::u16string& folder) override {
        const auto native = NativePath(folder);
        if (!native) return {};
        std::string pattern = *native;
        if (!pattern.empty() && pattern.back() != '/') pattern += '/';
        pattern += kTempStem;
        pattern += kTempSuffix;
        // Created (0600) under a name nobody else has.
        const TFileDescriptor file(::mkostemps(pattern.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC));
        if (!file) return {};
        return ProgramPath(pattern).value_or(std::u16string());
    }

    // A symbolic link in the target's place is replaced by the file, as on Windows; the file it
    // pointed to stays as it was.
    TFileResult ReplaceFile(const std::u16string& target, const std::u16string& replacement,
                            const std::u16string& backup) override {
        const auto to = NativePath(target);
        const auto from = NativePath(replacement);
        const auto aside = NativePath(backup);
        if (!to || !from || !aside) return BadPath();
        const auto targetInfo = Status(*to);
        // A folder in the file's place is never replaced.
        if (targetInfo && S_ISDIR(targetInfo->st_mode)) return Failed(EISDIR);
        if (!targetInfo) return MoveFile(replacement, target);  // no target: a plain move serves
        TakeOverOwnership(*from, *targetInfo);
        if (!SyncFile(*from)) return Failed(errno);
        if (aside->empty()) {
            // One atomic rename: the old file is there, or the new one is.
            if (::rename(from->c_str(), to->c_str()) != 0) return Failed(errno);
            SyncFolderOf(*to);
            return {};
        }
        return ReplaceKeepingBackup(*to, *from, *aside);
    }

    TFileResult MoveFile(const std::u16string& from, const std::u16string& to) override {
        const auto source = NativePath(from);
        const auto destination = NativePath(to);
        if (!source || !destination) return BadPath();
        // rename would put a folder over an empty folder; the program moves files only.
        if (const auto info = Status(*source); info && S_ISDIR(info->st_mode)) return Failed(EISDIR);
        if (::rename(source->c_str(), destination->c_str()) != 0) return Failed(errno);
        SyncFolderOf(*destination);
        if (FolderOf(*source) != FolderOf(*destination)) SyncFolderOf(*source);
        return {};
    }

    bool DeleteFile(const std::u16string& path) override {
        const auto native = NativePath(path);
        return native && ::unlink(native->c_str()) == 0;
    }

    bool FileExists(const std::u16string& path) override {
        const auto native = NativePath(path);
        const auto info = native ? Status(*native) : std::nullopt;
        return info && !S_ISDIR(info->st_mode);
    }

    std::optional<TFileStamp> FileStamp(const std::u16string& path) override {
        const auto native = NativePath(path);
        const auto info = native ? Status(*native) : std::nullopt;
        if (!info || S_ISDIR(info->st_mode)) return std::nullopt;
        TFileStamp stamp;
        // Nanoseconds since 1970: two writes within one second still give two stamps.
        stamp.LastWrite = static_cast<std::uint64_t>(info->st_mtim.tv_sec) * 1'000'000'000u +
                          static_cast<std::uint64_t>(info->st_mtim.tv_nsec);
        stamp.Size = static_cast<std::uint64_t>(info->st_size);
        return stamp;
    }

    bool DirectoryExists(const std::u16string& path) override {
        const auto native = NativePath(path);
        const auto info = native ? Status(*native) : std::nullopt;
        return info && S_ISDIR(info->st_mode);
    }

    // Creates the missing parents too, each private to the user; false when the folder was
    // already there or a level cannot be made.
    bool CreateDir(const std::u16string& path) override {
        const auto native = NativePath(path);
        if (!native || native->empty()) return false;
        std::string folder = *native;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return MakeFolder(folder);
    }

    bool RemoveDir(const std::u16string& path) override {
        const auto native = NativePath(path);
        return native && ::rmdir(native->c_str()) == 0;
    }

    std::u16string SpecialFolderPath(int csidl) override {
        if (csidl != kCsidlLocalAppData) return {};
        return ProgramPath(ConfigHome(RealSystem())).value_or(std::u16string());
    }

private:
    static bool MakeFolder(const std::string& folder) {
        if (::mkdir(folder.c_str(), kPrivateFolderMode) == 0) return true;
        if (errno != ENOENT) return false;
        const std::string parent = FolderOf(folder);
        if (parent == folder || parent == ".") return false;
        // The parent may have been made meanwhile by someone else: that serves as well.
        if (!MakeFolder(parent) && !Status(parent).has_value()) return false;
        return ::mkdir(folder.c_str(), kPrivateFolderMode) == 0;
    }

    // The old file keeps a second name (the backup) before the new one takes its name, so that at
    // every moment the target names a whole file. Where the file system has no hard links, the old
    // file is renamed aside first and put back when the new one cannot take its place.
    static TFileResult ReplaceKeepingBackup(const std::string& to, const std::string& from, const std::string& aside) {
        ::unlink(aside.c_str());  // a file of the backup's name is replaced
        if (::link(to.c_str(), aside.c_str()) == 0) {
            if (::rename(from.c_str(), to.c_str()) != 0) return Failed(errno);
            SyncFolderOf(to);
            return {};
        }
        if (::rename(to.c_str(), aside.c_str()) != 0) return Failed(errno);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int error = errno;
            const bool back = ::rename(aside.c_str(), to.c_str()) == 0;
            SyncFolderOf(to);
            return Failed(error, back ? TTargetState::Intact : TTargetState::MovedAside);
        }
        SyncFolderOf(to);
        return {};
    }
};

}  // namespace
}  // namespace linuxsys

template <> IFiles& DefaultService<IFiles>() {
    static linuxsys::LinuxFiles files;
    return files;
}

}  // namespace pv
