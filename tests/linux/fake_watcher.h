#pragma once
// A StatusNotifierWatcher for the tests: owns org.kde.StatusNotifierWatcher on its own connection
// and records every item registration with the sender it came from. It can put its object in
// place some time after it owns the name, as some watchers do at log-on.
#include <atomic>
#include <string>
#include <vector>

#include "platform/linux/glib_handles.h"

namespace pv::sni::test {

struct TRegistration {
    std::string Service;  // the argument: the item's bus name
    std::string Sender;   // the unique name the call came from
};

class TFakeWatcher {
public:
    // Owns the name at once; the object answers after `objectDelayMs` (0: at once).
    explicit TFakeWatcher(int objectDelayMs = 0);
    ~TFakeWatcher() noexcept;
    TFakeWatcher(const TFakeWatcher&) = delete;
    TFakeWatcher& operator=(const TFakeWatcher&) = delete;

    bool OwnsName() const { return OwnsName_; }
    const std::vector<TRegistration>& Registrations() const { return Registrations_; }
    // The distinct services registered, in the order of their first registration.
    std::vector<std::string> Services() const;
    // Calls that reached the name before the object was in place (answered with an error).
    int EarlyCalls() const { return EarlyCalls_; }

private:
    static void OnMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                   GError** error, gpointer self);
    void Export();

    glib::TConnection Connection_;
    glib::TNodeInfo Node_;
    guint Registration_ = 0;
    GSource* ExportTimer_ = nullptr;
    bool OwnsName_ = false;
    // Read and written on GDBus's thread by the filter too.
    std::atomic<bool> Exported_{false};
    std::atomic<int> EarlyCalls_{0};
    std::vector<TRegistration> Registrations_;
};

}  // namespace pv::sni::test
