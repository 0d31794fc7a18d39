/*
 * Fake logind on a test bus. The constructor connects through a TBusDaemon, exports the Manager
 * object and requests org.freedesktop.login1. Inhibit calls go to Answer, either at once or, while
 * held, later through AnswerHeld. Each answer records the call and keeps a pipe's read end;
 * LockClosed polls that end for hang-up to learn whether every copy of the write end was closed.
 * Signals leave from the owning connection through EmitManagerSignal.
 */
#include "linux/fake_logind.h"

#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

#include "linuxapp/session_events.h"

namespace pv::linuxapp::test {

namespace {

// Inhibit returns an fd handle ('h'), which is an index into the reply's Unix fd list.
constexpr char kManagerIntrospection[] =
    "<node>"
    "  <interface name='org.freedesktop.login1.Manager'>"
    "    <method name='Inhibit'>"
    "      <arg name='what' type='s' direction='in'/>"
    "      <arg name='who' type='s' direction='in'/>"
    "      <arg name='why' type='s' direction='in'/>"
    "      <arg name='mode' type='s' direction='in'/>"
    "      <arg name='fd' type='h' direction='out'/>"
    "    </method>"
    "    <signal name='PrepareForSleep'><arg type='b'/></signal>"
    "    <signal name='PrepareForShutdown'><arg type='b'/></signal>"
    "  </interface>"
    "</node>";

// RequestName's reply code for becoming the primary owner; 2 (queued) or any other code leaves
// OwnsName false.
constexpr guint32 kNamePrimaryOwner = 1;

}  // namespace

void EmitManagerSignal(GDBusConnection* connection, const char* member, GVariant* parameters) {
    // A null destination broadcasts the signal. The flush sends it out before the test spins its
    // main context to observe the effect.
    g_dbus_connection_emit_signal(connection, nullptr, kLogindPath, kLogindManagerInterface, member, parameters,
                                  nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

void EmitManagerSignal(GDBusConnection* connection, const char* member, bool value) {
    EmitManagerSignal(connection, member, g_variant_new("(b)", value ? TRUE : FALSE));
}

TFakeLogind::TFakeLogind(const TBusDaemon& bus) : Connection_(bus.Connect()) {
    if (!Connection_) {
        ADD_FAILURE() << "the fake logind cannot connect";
        return;
    }
    Node_.reset(g_dbus_node_info_new_for_xml(kManagerIntrospection, nullptr));
    static constexpr GDBusInterfaceVTable kVTable = {&TFakeLogind::OnMethodCall, nullptr, nullptr, {nullptr}};
    // interfaces[0] is the Manager interface, the only one in the XML. this becomes the user data
    // that OnMethodCall casts back.
    Registration_ = g_dbus_connection_register_object(Connection_.get(), kLogindPath, Node_->interfaces[0], &kVTable,
                                                      this, nullptr, nullptr);
    glib::TVariant reply(g_dbus_connection_call_sync(
        Connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kLogindName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    guint32 answer = 0;
    if (!reply.Empty()) g_variant_get(reply.Get(), "(u)", &answer);
    OwnsName_ = answer == kNamePrimaryOwner;
}

TFakeLogind::~TFakeLogind() {
    for (auto& held : Held_) {
        // Each held invocation gets an error reply, so its caller sees a failure instead of
        // waiting on a closing connection.
        g_dbus_method_invocation_return_error(held.first, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "logind ends");
    }
    if (Registration_ != 0) g_dbus_connection_unregister_object(Connection_.get(), Registration_);
    if (Connection_) g_dbus_connection_close_sync(Connection_.get(), nullptr, nullptr);  // its name goes with it
    // Only the read ends belong to the fake; the write ends went out with the replies.
    for (const TInhibitCall& call : Calls_) close(call.LockEnd);
}

bool TFakeLogind::LockClosed(std::size_t call) const {
    if (call >= Calls_.size()) return false;
    pollfd end{Calls_[call].LockEnd, POLLIN, 0};
    // A zero timeout makes the check immediate. The read end reports POLLHUP only once every write
    // end, in the client and in any duplicate, is closed.
    return poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0;
}

void TFakeLogind::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<TFakeLogind*>(data);
    // The Manager interface has Inhibit as its only method, so no method check is needed.
    if (self.Hold_) {
        // parameters is only borrowed by the callback, so a reference is taken to keep it until
        // AnswerHeld.
        self.Held_.emplace_back(invocation, glib::TVariant(g_variant_ref(parameters)));
        return;
    }
    self.Answer(invocation, parameters);
}

void TFakeLogind::AnswerHeld() {
    // Held calls are answered in arrival order, each recorded just as an immediate call is.
    for (auto& [invocation, parameters] : Held_) Answer(invocation, parameters.Get());
    Held_.clear();
}

void TFakeLogind::Answer(GDBusMethodInvocation* invocation, GVariant* parameters) {
    TFakeLogind& self = *this;
    const gchar* what = nullptr;
    const gchar* who = nullptr;
    const gchar* why = nullptr;
    const gchar* mode = nullptr;
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of processes spawned later, which would otherwise hold the
    // lock open.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "no pipe");
        return;
    }
    // The read end is stored at the same index as the call, which is the index LockClosed takes.
    self.Calls_.push_back({what, who, why, mode, ends[0]});
    const std::unique_ptr<GUnixFDList, glib::ObjectUnref> list(g_unix_fd_list_new());
    // The list index becomes the 'h' value, for example 0 for the single fd.
    const gint index = g_unix_fd_list_append(list.get(), ends[1], nullptr);
    close(ends[1]);  // the list holds its own copy until the answer is sent
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), list.get());
}

}  // namespace pv::linuxapp::test
