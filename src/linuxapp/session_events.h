#pragma once
// The session's events that end or pause the program: SIGTERM, SIGINT and SIGHUP; the session bus
// going away; logind's PrepareForShutdown and PrepareForSleep on the system bus. While the program
// runs it holds logind's "delay" lock for sleep, so that it hears of a sleep before it happens: the
// lock is let go once the program has answered the sleep, and taken again at the resume.
//
// Made and used on the main thread, whose GLib main context is the global default one (where
// g_unix_signal_add puts its sources): every handler runs from it, never from a signal handler.
// Without a system bus or logind the rest works; that is said once through the report function.
#include <functional>
#include <memory>

#include <gio/gio.h>

#include "linuxapp/single_instance.h"

namespace pv::linuxapp {

inline constexpr char kLogindName[] = "org.freedesktop.login1";
inline constexpr char kLogindPath[] = "/org/freedesktop/login1";
inline constexpr char kLogindManagerInterface[] = "org.freedesktop.login1.Manager";

enum class TEndReason {
    Terminate,         // SIGTERM
    Interrupt,         // SIGINT
    HangUp,            // SIGHUP
    SessionBusClosed,  // the session bus connection closed
    Shutdown,          // the system is shutting down
};

const char* EndReasonName(TEndReason reason);

struct TSessionHandlers {
    std::function<void(TEndReason reason)> End;
    std::function<void()> Suspending;  // the system is about to sleep
    std::function<void()> Resumed;     // the system woke up
};

class TSessionEvents {
public:
    // Starts listening. sessionBus may be null; when given, its closing ends the program (and
    // GLib's default of ending the process on that is switched off for it). The system bus is a
    // connection of its own, found as GLib finds it (DBUS_SYSTEM_BUS_ADDRESS, else the standard
    // socket).
    TSessionEvents(GDBusConnection* sessionBus, TSessionHandlers handlers, TReport report = ReportToStandardError);
    ~TSessionEvents() noexcept;
    TSessionEvents(const TSessionEvents&) = delete;
    TSessionEvents& operator=(const TSessionEvents&) = delete;

    // Whether logind's sleep lock is held now.
    bool SleepLockHeld() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl_;
};

}  // namespace pv::linuxapp
