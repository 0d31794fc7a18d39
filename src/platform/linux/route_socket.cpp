#include "platform/linux/route_socket.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pv::linuxnet {

namespace {

// The kernel fills a dump datagram up to 32 KiB (more with a large page size). Each datagram's size
// is looked at before it is read, and the buffer grows to hold it, up to a bound no kernel reaches.
constexpr std::size_t kMaxBufferBytes = 1024 * 1024;
constexpr time_t kReceiveTimeoutSeconds = 1;

struct TLinkDumpRequest {
    nlmsghdr header;
    ifinfomsg info;
};

}  // namespace

ssize_t ReceiveFromKernel(int fd, std::vector<std::uint8_t>& buffer, int flags) {
    const ssize_t size = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | flags);
    if (size < 0) return -errno;
    if (static_cast<std::size_t>(size) > buffer.size() && static_cast<std::size_t>(size) <= kMaxBufferBytes)
        buffer.resize(static_cast<std::size_t>(size));
    sockaddr_nl from{};
    iovec io{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    const ssize_t got = ::recvmsg(fd, &message, flags);
    if (got < 0) return -errno;
    if ((message.msg_flags & MSG_TRUNC) != 0) return -EMSGSIZE;
    return from.nl_pid == 0 ? got : 0;
}

TRouteSocket::~TRouteSocket() noexcept { Close(); }

void TRouteSocket::Close() noexcept {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
}

int TRouteSocket::Open() {
    if (Fd_ >= 0) return 0;
    Fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (Fd_ < 0) return errno;
    // A dump is answered at once; a kernel that does not answer must not hold the timer's thread.
    const timeval timeout{kReceiveTimeoutSeconds, 0};
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    const int one = 1;
    if (::setsockopt(Fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        ::bind(Fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        Close();
        return error;
    }
    // Strict checking lets the kernel leave out what a link dump request does not ask for; older
    // kernels refuse the option, which changes nothing for us.
    (void)::setsockopt(Fd_, SOL_NETLINK, NETLINK_GET_STRICT_CHK, &one, sizeof one);
    if (Buffer_.empty()) Buffer_.resize(FirstBufferBytes_);
    return 0;
}

int TRouteSocket::DumpLinks(TLinkDumpParser& parser) {
    if (const int error = Open()) return error;
    ++Sequence_;
    if (Sequence_ == 0) Sequence_ = 1;
    parser.Reset(Sequence_);

    TLinkDumpRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = Sequence_;
    request.info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(Fd_, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        const int error = errno;
        Close();  // the next period starts with a fresh socket
        return error;
    }
    while (parser.State() == TDumpState::More) {
        const ssize_t got = ReceiveFromKernel(Fd_, Buffer_, 0);
        if (got == -EINTR) continue;
        if (got < 0) {
            // What is left of this dump must not reach the next one's parser; a datagram larger
            // than any kernel sends (EMSGSIZE) means the dump cannot be read whole.
            Close();
            return static_cast<int>(-got);
        }
        if (got == 0) continue;  // only the kernel answers
        const std::span<const std::uint8_t> datagram(Buffer_.data(), static_cast<std::size_t>(got));
        if (OnDatagram) OnDatagram(datagram);
        parser.Feed(datagram);
    }
    if (parser.State() == TDumpState::Failed) return parser.Error() != 0 ? parser.Error() : EBADMSG;
    return 0;
}

}  // namespace pv::linuxnet
