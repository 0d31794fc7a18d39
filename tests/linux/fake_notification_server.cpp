/*
 * Runs a fake org.freedesktop.Notifications service on a thread with its own main context, so the
 * program under test can block on Notify's reply while the fake answers it. The constructor starts
 * the thread, which connects, registers the object, asks for the name and reports back before
 * running its loop; the destructor quits that loop from inside it and joins. OnMethodCall decodes
 * each call into records that the test thread reads through Notifications and Closed under Lock_.
 * In silent mode calls are held and only failed when the thread ends.
 */
#include "linux/fake_notification_server.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "linux/bus_test_support.h"
#include "platform/linux/dbus_names.h"
#include "platform/linux/notifications.h"

namespace pv::linuxsys::test {
namespace {

constexpr char kNotificationsIntrospection[] = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// Unpacks Notify's eight arguments. The &s strings point into parameters and are copied into the
// record; the actions iterator is freed here and the hints dictionary is held by a TVariant. A
// hint that is missing, or present with another type, leaves the record's default: Urgency -1 and
// an empty ImagePath.
TNotifyCall Decode(GVariant* parameters) {
    TNotifyCall call;
    const gchar *appName = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    GVariantIter* actions = nullptr;
    GVariant* rawHints = nullptr;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &call.ReplacesId, &icon, &summary, &body, &actions,
                  &rawHints, &call.ExpireTimeout);
    glib::TVariant hints(rawHints);
    call.AppName = appName;
    call.AppIcon = icon;
    call.Summary = summary;
    call.Body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) call.Actions.emplace_back(action);
    g_variant_iter_free(actions);
    guint8 urgency = 0;
    if (g_variant_lookup(hints.Get(), "urgency", "y", &urgency)) call.Urgency = urgency;
    const gchar* image = nullptr;
    if (g_variant_lookup(hints.Get(), "image-path", "&s", &image)) call.ImagePath = image;
    return call;
}

}  // namespace

TFakeNotificationServer::TFakeNotificationServer(TMode mode)
    : Mode_(mode), Context_(g_main_context_new()), Loop_(g_main_loop_new(Context_, FALSE)) {
    std::mutex readyLock;
    std::condition_variable readyChanged;
    bool ready = false;
    Thread_ = std::thread([&] {
        // Pushed before connecting and registering, so the object's calls are dispatched on this
        // context and therefore on this thread, which is why Unanswered_ needs no lock.
        g_main_context_push_thread_default(Context_);
        glib::TConnection connection = sni::test::Connect();
        glib::TNodeInfo node(g_dbus_node_info_new_for_xml(kNotificationsIntrospection, nullptr));
        static constexpr GDBusInterfaceVTable kVTable = {&TFakeNotificationServer::OnMethodCall, nullptr, nullptr,
                                                         {nullptr}};
        guint registration = 0;
        // If connecting or parsing fails, OwnsName_ stays false and the loop is skipped.
        if (connection && node) {
            registration = g_dbus_connection_register_object(connection.get(), kNotificationsPath,
                                                             node->interfaces[0], &kVTable, this, nullptr, nullptr);
            glib::TVariant reply(g_dbus_connection_call_sync(
                connection.get(), dbus::kBusDaemonName, dbus::kBusDaemonPath, dbus::kBusDaemonInterface,
                "RequestName", g_variant_new("(su)", kNotificationsName, dbus::kRequestNameDoNotQueue),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
            guint32 answer = 0;
            if (!reply.Empty()) g_variant_get(reply.Get(), "(u)", &answer);
            // A failed RequestName leaves answer at 0, which is not primary ownership; with
            // do-not-queue the fake never waits in line for the name.
            OwnsName_ = answer == dbus::kRequestNamePrimaryOwner;
        }
        {
            std::lock_guard<std::mutex> hold(readyLock);
            ready = true;
        }
        readyChanged.notify_one();
        // Only an owner runs the loop; otherwise the thread goes straight to cleanup.
        if (OwnsName_) g_main_loop_run(Loop_);
        // Every held silent-mode call gets a reply here, before the connection closes.
        for (GDBusMethodInvocation* call : Unanswered_)
            g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.Failed", "server ends");
        if (registration != 0) g_dbus_connection_unregister_object(connection.get(), registration);
        if (connection) g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        g_main_context_pop_thread_default(Context_);
    });
    std::unique_lock<std::mutex> wait(readyLock);
    // OwnsName_ is written by the thread before ready is set, so reading it after the wait sees
    // the thread's value.
    readyChanged.wait(wait, [&] { return ready; });
    if (!OwnsName_) ADD_FAILURE() << "the fake notification server does not own its name";
}

TFakeNotificationServer::~TFakeNotificationServer() noexcept {
    // Quit from inside the loop: a quit before the loop runs would be lost.
    g_main_context_invoke(
        Context_,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        Loop_);
    Thread_.join();
    g_main_loop_unref(Loop_);
    g_main_context_unref(Context_);
}

std::vector<TNotifyCall> TFakeNotificationServer::Notifications() const {
    std::lock_guard<std::mutex> hold(Lock_);
    return Notifications_;
}

std::vector<std::uint32_t> TFakeNotificationServer::Closed() const {
    std::lock_guard<std::mutex> hold(Lock_);
    return Closed_;
}

void TFakeNotificationServer::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                           const gchar* method, GVariant* parameters,
                                           GDBusMethodInvocation* invocation, gpointer self) {
    auto& server = *static_cast<TFakeNotificationServer*>(self);
    std::uint32_t id = 0;
    {
        // Guards the records and NextId_ against the test thread's Notifications and Closed.
        std::lock_guard<std::mutex> hold(server.Lock_);
        if (g_strcmp0(method, "Notify") == 0) {
            server.Notifications_.push_back(Decode(parameters));
            const std::uint32_t replaces = server.Notifications_.back().ReplacesId;
            // The first fresh Notify answers 1 and the next answers 2; a Notify replacing 7
            // answers 7 and leaves NextId_ unchanged.
            id = replaces != 0 ? replaces : server.NextId_++;
        } else {
            // The introspection admits only Notify and CloseNotification, so this branch is
            // CloseNotification with its single id.
            g_variant_get(parameters, "(u)", &id);
            server.Closed_.push_back(id);
        }
    }
    // Silent mode records the call first, then keeps the invocation unanswered until the thread
    // ends.
    if (server.Mode_ == TMode::Silent) {
        server.Unanswered_.push_back(invocation);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, g_strcmp0(method, "Notify") == 0 ? g_variant_new("(u)", id)
                                                                                       : nullptr);
}

}  // namespace pv::linuxsys::test
