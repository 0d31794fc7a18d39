#pragma once
// logind as the session events see it, on a test's stand-in system bus: it owns
// org.freedesktop.login1, answers Manager.Inhibit with one end of a pipe of its own (the other end
// tells whether every copy of the lock was closed), and sends the Manager's signals.
#include <string>
#include <vector>

#include "linux/bus_daemon.h"

namespace pv::linuxapp::test {

// Sends a logind Manager signal from any connection (the real one or a spoof).
void EmitManagerSignal(GDBusConnection* connection, const char* member, GVariant* parameters);
void EmitManagerSignal(GDBusConnection* connection, const char* member, bool value);

class TFakeLogind {
public:
    struct TInhibitCall {
        std::string What, Who, Why, Mode;
        int LockEnd = -1;  // the pipe's end the fake kept
    };

    explicit TFakeLogind(const TBusDaemon& bus);
    ~TFakeLogind();
    TFakeLogind(const TFakeLogind&) = delete;
    TFakeLogind& operator=(const TFakeLogind&) = delete;

    bool OwnsName() const { return OwnsName_; }
    void PrepareForSleep(bool starting) { EmitManagerSignal(Connection_.get(), "PrepareForSleep", starting); }
    void PrepareForShutdown(bool starting) { EmitManagerSignal(Connection_.get(), "PrepareForShutdown", starting); }

    void Send(const char* member, GVariant* parameters) { EmitManagerSignal(Connection_.get(), member, parameters); }

    // While held, Inhibit calls wait for AnswerHeld (a slow logind).
    void HoldAnswers(bool hold) { Hold_ = hold; }
    void AnswerHeld();
    std::size_t HeldCount() const { return Held_.size(); }

    const std::vector<TInhibitCall>& InhibitCalls() const { return Calls_; }
    // True when every copy of the lock handed out by the call was closed.
    bool LockClosed(std::size_t call) const;

private:
    void Answer(GDBusMethodInvocation* invocation, GVariant* parameters);
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

    glib::TConnection Connection_;
    glib::TNodeInfo Node_;
    guint Registration_ = 0;
    bool OwnsName_ = false;
    std::vector<TInhibitCall> Calls_;
    bool Hold_ = false;
    std::vector<std::pair<GDBusMethodInvocation*, glib::TVariant>> Held_;
};

}  // namespace pv::linuxapp::test
