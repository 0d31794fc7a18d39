/*
 * Turns SIGTERM, SIGINT and SIGHUP, the closing of the given session bus, and logind's signals
 * into the handlers' End, Suspending and Resumed calls, all dispatched from the default GLib main
 * context. The constructor fills a heap-held TImpl, adds one signal source per entry of
 * kSignalEnds, watches the session bus, and opens a system bus connection of its own. On that
 * connection it subscribes to logind's manager signals and watches logind's name. The sleep lock
 * is a descriptor from logind's Inhibit call: it is taken when logind appears and at each resume,
 * and closed when a sleep starts or logind goes. The destructor removes what was added and
 * detaches any Inhibit request still in flight.
 */
#include "linuxapp/session_events.h"

#include <csignal>
#include <iterator>
#include <memory>
#include <string>

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <unistd.h>

#include "platform/linux/glib_handles.h"

namespace pv::linuxapp {

namespace {

// These are the four arguments of logind's Inhibit call, in order: what is inhibited, who asks,
// why, and the mode. With "delay", the sleep waits only while the returned descriptor stays open.
constexpr char kPrepareForSleep[] = "PrepareForSleep";
constexpr char kPrepareForShutdown[] = "PrepareForShutdown";
constexpr char kInhibitMethod[] = "Inhibit";
constexpr char kSleepLockWhat[] = "sleep";
constexpr char kSleepLockWho[] = "Pulsivo";
constexpr char kSleepLockWhy[] = "Pulsivo notes the state of its icons before the computer sleeps";
constexpr char kSleepLockMode[] = "delay";

// Marks SleepLock as holding no descriptor. g_unix_fd_list_get also returns -1 on failure, so one
// test covers both cases.
constexpr int kNoLock = -1;

struct TSignalEnd {
    int Signal;
    TEndReason Reason;
};
// Each entry becomes one GLib Unix signal source in the constructor. Signals has one slot per
// entry, in the same order.
constexpr TSignalEnd kSignalEnds[] = {
    {SIGTERM, TEndReason::Terminate},
    {SIGINT, TEndReason::Interrupt},
    {SIGHUP, TEndReason::HangUp},
};

}  // namespace

// Gives a fixed text for log lines. Every named value returns inside the switch, so "unknown"
// comes only from a value outside the enumeration.
const char* EndReasonName(TEndReason reason) {
    switch (reason) {
        case TEndReason::Terminate: return "SIGTERM";
        case TEndReason::Interrupt: return "SIGINT";
        case TEndReason::HangUp: return "SIGHUP";
        case TEndReason::SessionBusClosed: return "session bus closed";
        case TEndReason::Shutdown: return "system shutdown";
    }
    return "unknown";
}

// Holds the state every callback shares. Its address is the user data of each source, subscription
// and watch, so it must stay at one place; the unique_ptr in TSessionEvents keeps it on the heap.
struct TSessionEvents::TImpl {
    // A sleep-lock request in flight; its answer may come after the service is gone.
    struct TLockRequest {
        TImpl* Owner;
    };
    // What a Unix signal source needs to say which signal came.
    struct TSignalSource {
        TImpl* Owner = nullptr;
        TEndReason Reason = TEndReason::Terminate;
        guint Id = 0;
    };

    TSessionHandlers Handlers;
    TReport Report;
    TSignalSource Signals[std::size(kSignalEnds)];
    glib::TConnection SessionBus;
    gulong ClosedHandler = 0;
    glib::TConnection SystemBus;
    guint Subscription = 0;
    guint LogindWatch = 0;
    std::string LogindOwner;  // the unique name that owns logind's name; "" while none
    // Non-null while an Inhibit call is pending. It stops a second call and lets the destructor
    // reach the request.
    TLockRequest* LockInFlight = nullptr;
    // The descriptor logind gave. Keeping it open is what holds the sleep back.
    int SleepLock = kNoLock;
    // True between PrepareForSleep(true) and PrepareForSleep(false). A lock that is answered in
    // that time is closed, not kept.
    bool Sleeping = false;
    bool ReportedLogind = false;  // the one line about logind was written

    // Writes only the first logind-related line. Any later failure is dropped, even when its text
    // differs.
    void ReportOnce(const std::string& line) {
        if (ReportedLogind) return;
        ReportedLogind = true;
        if (Report) Report(line);
    }

    // Runs End through CallHandler, so an exception from the handler becomes a report line instead
    // of escaping a GLib callback.
    void End(TEndReason reason) {
        CallHandler([&] { if (Handlers.End) Handlers.End(reason); }, "ending", Report);
    }

    void ReleaseSleepLock() noexcept {
        if (SleepLock != kNoLock) close(SleepLock);
        SleepLock = kNoLock;
    }

    // Starts an asynchronous Inhibit call. It does nothing while a lock is held, a call is
    // pending, or there is no system bus. NO_AUTO_START keeps the call from starting logind; the
    // reply must be one handle (h); -1 asks for GDBus's default timeout.
    void TakeSleepLock() {
        if (SleepLock != kNoLock || LockInFlight != nullptr || !SystemBus) return;
        LockInFlight = new TLockRequest{this};
        g_dbus_connection_call_with_unix_fd_list(
            SystemBus.get(), kLogindName, kLogindPath, kLogindManagerInterface, kInhibitMethod,
            g_variant_new("(ssss)", kSleepLockWhat, kSleepLockWho, kSleepLockWhy, kSleepLockMode),
            G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, &TImpl::OnSleepLock,
            LockInFlight);
    }

    // Completes the Inhibit call. The request, the descriptor list and the error are owned by
    // smart pointers, so every return frees them. The reply's handle is an index into the list;
    // g_unix_fd_list_get returns a duplicate descriptor that this code then owns.
    static void OnSleepLock(GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<TLockRequest> request(static_cast<TLockRequest*>(data));
        GUnixFDList* rawList = nullptr;
        GError* rawError = nullptr;
        glib::TVariant reply(g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &rawList,
                                                                             result, &rawError));
        const std::unique_ptr<GUnixFDList, glib::ObjectUnref> list(rawList);
        glib::TError error(rawError);
        int lock = kNoLock;
        // A reply without a descriptor list leaves lock at kNoLock, and it is reported below as
        // "no file descriptor".
        if (!error && list) {
            gint32 index = 0;
            g_variant_get(reply.Get(), "(h)", &index);
            // rawError can be reused here because the TError above already owns its previous
            // value; reset takes the new error.
            lock = g_unix_fd_list_get(list.get(), index, &rawError);
            error.reset(rawError);
        }
        TImpl* self = request->Owner;
        // The service was destroyed while the call ran. Only the descriptor is closed; nothing in
        // the gone TImpl is touched.
        if (self == nullptr) {
            if (lock != kNoLock) close(lock);
            return;
        }
        self->LockInFlight = nullptr;
        if (error || lock == kNoLock) {
            self->ReportOnce(std::string("pulsivo: logind gave no sleep lock: ") +
                             (error ? error->message : "no file descriptor"));
            return;
        }
        // A lock that arrives while the system goes to sleep, or a second one, is not kept.
        if (self->Sleeping || self->SleepLock != kNoLock) {
            close(lock);
            return;
        }
        self->SleepLock = lock;
    }

    // Keeps the source, so a repeated signal calls End again; the destructor removes it.
    static gboolean OnUnixSignal(gpointer data) {
        auto& source = *static_cast<TSignalSource*>(data);
        source.Owner->End(source.Reason);
        return G_SOURCE_CONTINUE;
    }

    // Connected to the session connection's "closed" signal by WatchSessionBus.
    static void OnSessionBusClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
        static_cast<TImpl*>(data)->End(TEndReason::SessionBusClosed);
    }

    // Also called at start when logind already runs. The owner's unique name is what
    // OnLogindSignal checks senders against.
    static void OnLogindAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        self.LogindOwner = owner;
        self.TakeSleepLock();
    }

    // Also called at start when logind has no owner. The absence is reported only if logind was
    // never seen; if it leaves after being there, only the lock is dropped.
    static void OnLogindVanished(GDBusConnection*, const gchar*, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        const bool wasThere = !self.LogindOwner.empty();
        self.LogindOwner.clear();
        self.ReleaseSleepLock();  // it belonged to the logind that went
        if (!wasThere) self.ReportOnce("pulsivo: logind is not on the system bus; sleep and shutdown are not followed");
    }

    // Gets every manager signal that logind sends. Only PrepareForShutdown and PrepareForSleep
    // with a single boolean are acted on; all others are ignored.
    static void OnLogindSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
                               GVariant* parameters, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        // The bus delivers only the owner's signals; checked again here all the same.
        if (self.LogindOwner.empty() || sender == nullptr || self.LogindOwner != sender) return;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
        gboolean starting = FALSE;
        g_variant_get(parameters, "(b)", &starting);
        const std::string name = member;
        // Only the start of a shutdown ends the program; PrepareForShutdown(false) does nothing.
        if (name == kPrepareForShutdown) {
            if (starting) self.End(TEndReason::Shutdown);
        } else if (name == kPrepareForSleep) {
            // The order of these steps matters. Sleeping is set first, so a lock answered during
            // the handler is dropped. The handler then runs while the lock still holds the sleep
            // back, and only after it is the lock closed.
            if (starting) {
                self.Sleeping = true;
                CallHandler(self.Handlers.Suspending, "preparing for sleep", self.Report);
                self.ReleaseSleepLock();  // the answer to the sleep: the system may go on
            } else {
                // Sleeping is cleared before TakeSleepLock; otherwise the new lock would be closed
                // as it arrives.
                self.Sleeping = false;
                CallHandler(self.Handlers.Resumed, "resuming", self.Report);
                self.TakeSleepLock();
            }
        }
    }

    // Takes its own reference so the destructor can disconnect the handler. With exit-on-close
    // switched off, a closing reaches End instead of ending the process.
    void WatchSessionBus(GDBusConnection* bus) {
        SessionBus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        ClosedHandler = g_signal_connect(bus, "closed", G_CALLBACK(&TImpl::OnSessionBusClosed), this);
    }

    // Connects synchronously to a new system bus connection, not GLib's shared one.
    // MESSAGE_BUS_CONNECTION makes GDBus register with the bus, so the connection gets a unique
    // name and receives signals.
    void WatchLogind() {
        GError* raw = nullptr;
        glib::TString address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw));
        glib::TError error(raw);
        if (address) {
            SystemBus.reset(g_dbus_connection_new_for_address_sync(
                address.get(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &raw));
            error.reset(raw);
        }
        // Reached when there is no address or the connection failed; error holds whichever step
        // failed.
        if (!SystemBus) {
            ReportOnce(std::string("pulsivo: no system bus; sleep and shutdown are not followed: ") +
                       (error ? error->message : "no address"));
            return;
        }
        // The subscription matches the sender by the well-known name. OnLogindSignal checks each
        // sender again against the unique owner.
        Subscription = g_dbus_connection_signal_subscribe(SystemBus.get(), kLogindName, kLogindManagerInterface,
                                                          nullptr, kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          &TImpl::OnLogindSignal, this, nullptr);
        LogindWatch = g_bus_watch_name_on_connection(SystemBus.get(), kLogindName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                     &TImpl::OnLogindAppeared, &TImpl::OnLogindVanished, this,
                                                     nullptr);
    }
};

// Each source's user data points into impl.Signals, which stays at one address because TImpl is on
// the heap. The signal sources are added before any bus is opened.
TSessionEvents::TSessionEvents(GDBusConnection* sessionBus, TSessionHandlers handlers, TReport report)
    : Impl_(std::make_unique<TImpl>()) {
    TImpl& impl = *Impl_;
    impl.Handlers = std::move(handlers);
    impl.Report = std::move(report);
    for (std::size_t i = 0; i < std::size(kSignalEnds); ++i) {
        TImpl::TSignalSource& source = impl.Signals[i];
        source.Owner = &impl;
        source.Reason = kSignalEnds[i].Reason;
        source.Id = g_unix_signal_add(kSignalEnds[i].Signal, &TImpl::OnUnixSignal, &source);
    }
    // With a null session bus, nothing is watched there and ClosedHandler stays 0.
    if (sessionBus != nullptr) impl.WatchSessionBus(sessionBus);
    impl.WatchLogind();
}

// Signal sources are removed first, so no signal callback reaches a TImpl that is being destroyed.
// The pending Inhibit request is detached, not cancelled; its answer frees it later.
TSessionEvents::~TSessionEvents() noexcept {
    TImpl& impl = *Impl_;
    for (TImpl::TSignalSource& source : impl.Signals) {
        if (source.Id != 0) g_source_remove(source.Id);
    }
    if (impl.ClosedHandler != 0) g_signal_handler_disconnect(impl.SessionBus.get(), impl.ClosedHandler);
    if (impl.LockInFlight != nullptr) impl.LockInFlight->Owner = nullptr;
    if (impl.LogindWatch != 0) g_bus_unwatch_name(impl.LogindWatch);
    if (impl.Subscription != 0) g_dbus_connection_signal_unsubscribe(impl.SystemBus.get(), impl.Subscription);
    impl.ReleaseSleepLock();
}

// True only between a successful Inhibit answer and the next close.
bool TSessionEvents::SleepLockHeld() const {
    return Impl_->SleepLock != kNoLock;
}

}  // namespace pv::linuxapp
