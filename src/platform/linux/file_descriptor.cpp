/*
 * Closes an owned descriptor and splits a whole-file read into two steps: OpenWholeFile opens the
 * file and checks its kind and size before reading, then ReadUpTo fills a buffer of that size. A
 * folder, FIFO or oversized file gives an empty descriptor.
 */
#include "platform/linux/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pv::linuxsys {

void TFileDescriptor::Reset() noexcept {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
}

TFileDescriptor OpenWholeFile(const std::string& path, std::size_t maxSize, std::size_t& size) {
    // O_NONBLOCK: a FIFO in a file's place must not stop the program at the open.
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) return {};
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > maxSize)
        return {};
    size = static_cast<std::size_t>(info.st_size);
    return file;
}

bool ReadUpTo(int fd, char* data, std::size_t& size) {
    std::size_t done = 0;
    // read may return fewer bytes than asked, so the loop goes on until size is reached or the end
    // comes; EINTR repeats the call.
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += static_cast<std::size_t>(got);
    }
    size = done;
    return true;
}

}  // namespace pv::linuxsys
