#pragma once
// Following the links that default routes go out through: one route dump from the kernel, then
// the route and link notification groups on a netlink socket watched from a GLib main context, and
// a new dump whenever a notification may have changed the answer (or notifications were lost).
#include <glib.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/linux/route_dump.h"

namespace pv::linuxnet {

// A follower of the default routes, as the connectivity service uses one.
class IDefaultRouteSource {
public:
    virtual ~IDefaultRouteSource() = default;
    // Reads the routes and from then on follows them on `context`, calling `changed` there after the
    // links changed. 0, or the errno of what failed (nothing is followed then).
    virtual int Start(GMainContext* context, std::function<void()> changed) = 0;
    // Follows no more; the links stay as they were last read.
    virtual void Stop() noexcept = 0;
    virtual const TDefaultRouteLinks& Links() const = 0;
};

class TRouteWatch : public IDefaultRouteSource {
public:
    TRouteWatch() = default;
    ~TRouteWatch() noexcept override;
    TRouteWatch(const TRouteWatch&) = delete;
    TRouteWatch& operator=(const TRouteWatch&) = delete;

    // The sockets belong to the network namespace of the thread that calls Start.
    int Start(GMainContext* context, std::function<void()> changed) override;
    void Stop() noexcept override;
    const TDefaultRouteLinks& Links() const override { return Links_; }

    // Dumps done since Start (the first one included).
    std::uint64_t Dumps() const { return Dumps_; }

private:
    static gboolean OnReadable(gint fd, GIOCondition condition, gpointer data);
    // Reads every waiting notification; true when one of them may have changed the links.
    bool DrainNotifications();
    // Reads the routes anew; the links stay as they were when the dump fails.
    int Dump();
    void CloseSockets() noexcept;

    int DumpFd_ = -1;
    int NotifyFd_ = -1;
    GSource* Source_ = nullptr;
    std::function<void()> Changed_;
    std::uint32_t Sequence_ = 0;
    std::uint64_t Dumps_ = 0;
    TRouteDumpParser Parser_;
    TDefaultRouteLinks Links_;
    std::vector<std::uint8_t> Buffer_;
};

}  // namespace pv::linuxnet
