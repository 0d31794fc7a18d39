#pragma once
// The kernel's routing socket (rtnetlink), for one thing: the dump of every link.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/linux/link_dump.h"

namespace pv::linuxnet {

// One datagram from the kernel on a netlink socket into `buffer`, grown to hold it (up to 1 MB):
// its size, or -errno (-EMSGSIZE when it did not fit). A datagram of another sender reads as size 0.
ssize_t ReceiveFromKernel(int fd, std::vector<std::uint8_t>& buffer, int flags);

// Where link dumps come from: the kernel, or recorded datagrams in tests.
class ILinkDumpSource {
public:
    virtual ~ILinkDumpSource() = default;
    // Runs one dump into `parser` (which it resets); 0 when the parser reached Done, else an errno.
    virtual int DumpLinks(TLinkDumpParser& parser) = 0;
};

class TRouteSocket : public ILinkDumpSource {
public:
    static constexpr std::size_t kDefaultFirstBufferBytes = 32 * 1024;

    // The receive buffer starts at `firstBufferBytes` and grows to the largest datagram received.
    explicit TRouteSocket(std::size_t firstBufferBytes = kDefaultFirstBufferBytes) : FirstBufferBytes_(firstBufferBytes) {}
    ~TRouteSocket() noexcept;
    TRouteSocket(const TRouteSocket&) = delete;
    TRouteSocket& operator=(const TRouteSocket&) = delete;

    // Opens the socket if it is not open; 0 or the errno. DumpLinks opens it too.
    int Open();
    // Never waits longer than a second for an answer.
    int DumpLinks(TLinkDumpParser& parser) override;

    // Sees every datagram of the kernel's answers as it arrives (to record dumps); may be empty.
    std::function<void(std::span<const std::uint8_t>)> OnDatagram;

private:
    void Close() noexcept;

    std::size_t FirstBufferBytes_;
    int Fd_ = -1;
    std::uint32_t Sequence_ = 0;
    std::vector<std::uint8_t> Buffer_;
};

}  // namespace pv::linuxnet
