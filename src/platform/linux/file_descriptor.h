#pragma once
// An owned file descriptor, and whole-file reads that refuse a file larger than asked for before
// reading any of it.
#include <cstddef>
#include <string>
#include <utility>

namespace pv::linuxsys {

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd) : Fd_(fd) {}
    TFileDescriptor(TFileDescriptor&& other) noexcept : Fd_(std::exchange(other.Fd_, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            Fd_ = std::exchange(other.Fd_, -1);
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() { Reset(); }

    int Get() const { return Fd_; }
    explicit operator bool() const { return Fd_ >= 0; }
    void Reset() noexcept;

private:
    int Fd_ = -1;
};

// Opens a regular file for reading and tells its size; an empty descriptor when it is missing,
// unreadable, not a regular file or larger than maxSize.
TFileDescriptor OpenWholeFile(const std::string& path, std::size_t maxSize, std::size_t& size);
// Reads up to size bytes into data and sets size to the count read (less when the file shrank
// meanwhile); false on a read error.
bool ReadUpTo(int fd, char* data, std::size_t& size);

// The whole content of a file of at most maxSize bytes into any contiguous byte container.
template <class TBytes>
bool ReadWholeFile(const std::string& path, std::size_t maxSize, TBytes& bytes) {
    std::size_t size = 0;
    const TFileDescriptor file = OpenWholeFile(path, maxSize, size);
    if (!file) return false;
    TBytes content(size, 0);
    if (!ReadUpTo(file.Get(), reinterpret_cast<char*>(content.data()), size)) return false;
    content.resize(size);
    bytes = std::move(content);
    return true;
}

}  // namespace pv::linuxsys
