#pragma once
// A notification server for the tests: owns org.freedesktop.Notifications on a connection served
// by a thread of its own (the program waits for Notify's answer on its main thread), and records
// every Notify and CloseNotification call. A silent server records calls and never answers them.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/glib_handles.h"

namespace pv::linuxsys::test {

struct TNotifyCall {
    std::string AppName;
    std::uint32_t ReplacesId = 0;
    std::string AppIcon;
    std::string Summary;
    std::string Body;
    std::vector<std::string> Actions;
    int Urgency = -1;       // the "urgency" hint; -1 when absent
    std::string ImagePath;  // the "image-path" hint
    std::int32_t ExpireTimeout = 0;
};

class TFakeNotificationServer {
public:
    enum class TMode { Answer, Silent };

    explicit TFakeNotificationServer(TMode mode = TMode::Answer);
    ~TFakeNotificationServer() noexcept;
    TFakeNotificationServer(const TFakeNotificationServer&) = delete;
    TFakeNotificationServer& operator=(const TFakeNotificationServer&) = delete;

    bool OwnsName() const { return OwnsName_; }
    std::vector<TNotifyCall> Notifications() const;
    std::vector<std::uint32_t> Closed() const;

private:
    void Serve();
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

    TMode Mode_;
    GMainContext* Context_ = nullptr;
    GMainLoop* Loop_ = nullptr;
    bool OwnsName_ = false;
    mutable std::mutex Lock_;
    std::vector<TNotifyCall> Notifications_;
    std::vector<std::uint32_t> Closed_;
    std::vector<GDBusMethodInvocation*> Unanswered_;  // a silent server's, touched by its thread only
    std::uint32_t NextId_ = 1;
    std::thread Thread_;
};

}  // namespace pv::linuxsys::test
