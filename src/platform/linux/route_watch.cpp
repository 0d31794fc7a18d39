#include "platform/linux/route_watch.h"

#include <glib-unix.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/route_socket.h"

namespace pv::linuxnet {

namespace {

constexpr std::size_t kFirstBufferBytes = 32 * 1024;
// Each datagram's size is looked at before it is read; the buffer grows to hold it, up to a bound
// no kernel reaches.
constexpr time_t kReceiveTimeoutSeconds = 1;
// Notifications read in one wake-up at most: a flood of them cannot hold the main context.
constexpr int kMaxNotificationsPerWakeUp = 256;
constexpr unsigned kNotificationGroups[] = {RTNLGRP_LINK, RTNLGRP_IPV4_ROUTE, RTNLGRP_IPV6_ROUTE};

struct TRouteDumpRequest {
    nlmsghdr header;
    rtmsg route;
};

int OpenRouteSocket(int extraType) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | extraType, NETLINK_ROUTE);
    if (fd < 0) return -errno;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

}  // namespace

TRouteWatch::~TRouteWatch() noexcept { Stop(); }

void TRouteWatch::CloseSockets() noexcept {
    if (DumpFd_ >= 0) ::close(DumpFd_);
    if (NotifyFd_ >= 0) ::close(NotifyFd_);
    DumpFd_ = NotifyFd_ = -1;
}

void TRouteWatch::Stop() noexcept {
    if (Source_ != nullptr) {
        g_source_destroy(Source_);
        g_source_unref(Source_);
        Source_ = nullptr;
    }
    CloseSockets();
    Changed_ = nullptr;
}

int TRouteWatch::Start(GMainContext* context, std::function<void()> changed) {
    Stop();
    if (Buffer_.empty()) Buffer_.resize(kFirstBufferBytes);
    // Subscribed before the first dump: no change after the dump can be missed.
    NotifyFd_ = OpenRouteSocket(SOCK_NONBLOCK);
    if (NotifyFd_ < 0) {
        const int error = -NotifyFd_;
        NotifyFd_ = -1;
        return error;
    }
    for (const unsigned group : kNotificationGroups) {
        if (::setsockopt(NotifyFd_, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
            const int error = errno;
            CloseSockets();
            return error;
        }
    }
    DumpFd_ = OpenRouteSocket(0);
    const timeval timeout{kReceiveTimeoutSeconds, 0};
    if (DumpFd_ < 0 || ::setsockopt(DumpFd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        const int error = DumpFd_ < 0 ? -DumpFd_ : errno;
        DumpFd_ = -1;
        CloseSockets();
        return error;
    }
    Dumps_ = 0;
    if (const int error = Dump()) {
        CloseSockets();
        return error;
    }
    Changed_ = std::move(changed);
    Source_ = g_unix_fd_source_new(NotifyFd_, G_IO_IN);
    g_source_set_callback(Source_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&TRouteWatch::OnReadable)),
                          this, nullptr);
    g_source_attach(Source_, context);
    return 0;
}

gboolean TRouteWatch::OnReadable(gint, GIOCondition, gpointer data) {
    auto& self = *static_cast<TRouteWatch*>(data);
    if (!self.DrainNotifications()) return G_SOURCE_CONTINUE;
    const TDefaultRouteLinks before = self.Links_;
    // A failed dump keeps the links as they were; the next notification tries again.
    if (self.Dump() != 0 || self.Links_ == before || !self.Changed_) return G_SOURCE_CONTINUE;
    // The callback may stop the watch: it runs from a copy, and nothing of the watch is used after it.
    const std::function<void()> changed = self.Changed_;
    changed();
    return G_SOURCE_CONTINUE;
}

bool TRouteWatch::DrainNotifications() {
    bool mayHaveChanged = false;
    for (int read = 0; read < kMaxNotificationsPerWakeUp; ++read) {
        const ssize_t got = ReceiveFromKernel(NotifyFd_, Buffer_, MSG_DONTWAIT);
        if (got == -EINTR) continue;
        if (got == -EAGAIN || got == -EWOULDBLOCK) break;
        if (got < 0) {
            // ENOBUFS: notifications were lost; any other error: they cannot be read. A dump tells.
            mayHaveChanged = true;
            if (got != -ENOBUFS && got != -EMSGSIZE) break;
            continue;
        }
        const std::span<const std::uint8_t> datagram(Buffer_.data(), static_cast<std::size_t>(got));
        mayHaveChanged = mayHaveChanged || NotificationMayChangeDefaultRoutes(datagram);
    }
    return mayHaveChanged;
}

int TRouteWatch::Dump() {
    // A dump the kernel marks as interrupted by a change is read once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (++Sequence_ == 0) Sequence_ = 1;
        Parser_.Reset(Sequence_);
        TRouteDumpRequest request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = RTM_GETROUTE;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = Sequence_;
        request.route.rtm_family = AF_UNSPEC;  // every family; the reader keeps IPv4 and IPv6
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(DumpFd_, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
            return errno;
        while (Parser_.State() == TDumpState::More) {
            const ssize_t got = ReceiveFromKernel(DumpFd_, Buffer_, 0);
            if (got == -EINTR) continue;
            // The rest of a dump that cannot be read whole would reach the next one's parser, which
            // tells replies apart by their sequence numbers.
            if (got < 0) return static_cast<int>(-got);
            Parser_.Feed(std::span<const std::uint8_t>(Buffer_.data(), static_cast<std::size_t>(got)));
        }
        if (Parser_.State() == TDumpState::Failed) return Parser_.Error() != 0 ? Parser_.Error() : EBADMSG;
        if (!Parser_.Interrupted() || attempt == 1) break;
    }
    ++Dumps_;
    Links_ = Parser_.Links();
    return 0;
}

}  // namespace pv::linuxnet
