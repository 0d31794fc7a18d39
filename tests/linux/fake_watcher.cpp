/*
 * Stands in for a StatusNotifierWatcher on a connection of its own. The constructor adds a message
 * filter, requests the watcher name, then exports the object either at once or from a timer on the
 * default main context, so a test can see a span in which the name is owned but the object is
 * absent. OnMethodCall records each item registration with its sender and broadcasts
 * StatusNotifierItemRegistered; OnGetProperty builds the item list from Services.
 */
#include "linux/fake_watcher.h"

#include <algorithm>
#include <cstring>

#include "linux/bus_test_support.h"
#include "platform/linux/status_notifier.h"

namespace pv::sni::test {
namespace {

constexpr char kWatcherIntrospection[] = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)";

constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

}  // namespace

TFakeWatcher::TFakeWatcher(int objectDelayMs)
    : Connection_(Connect()), Node_(g_dbus_node_info_new_for_xml(kWatcherIntrospection, nullptr)) {
    // If connecting or parsing fails, nothing is registered and OwnsName_ stays false.
    if (!Connection_ || !Node_) return;
    // The name first, like a watcher that is still starting; calls before the object get errors
    // from the bus library (there is a filter that counts them).
    g_dbus_connection_add_filter(
        Connection_.get(),
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) -> GDBusMessage* {
            auto& watcher = *static_cast<TFakeWatcher*>(self);
            // The filter sees every message on GDBus's worker thread; it counts only incoming
            // RegisterStatusNotifierItem calls made while Exported_ is false, and hands each
            // message on unchanged.
            if (incoming && !watcher.Exported_ &&
                g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
                g_strcmp0(g_dbus_message_get_member(message), "RegisterStatusNotifierItem") == 0)
                ++watcher.EarlyCalls_;
            return message;
        },
        this, nullptr);
    TReply reply = Call(Connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "RequestName", g_variant_new("(su)", kWatcherName, kDoNotQueue));
    guint32 result = 0;
    if (reply.Ok()) g_variant_get(reply.Value.Get(), "(u)", &result);
    // Anything but primary ownership, including a failed call that leaves result at 0, counts as
    // not owning the name.
    OwnsName_ = result == kPrimaryOwner;
    if (objectDelayMs <= 0) {
        Export();
        return;
    }
    // The timer fires only when the default main context is iterated, so the test's loop decides
    // when the object appears.
    ExportTimer_ = g_timeout_source_new(static_cast<guint>(objectDelayMs));
    g_source_set_callback(
        ExportTimer_,
        [](gpointer self) {
            static_cast<TFakeWatcher*>(self)->Export();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(ExportTimer_, g_main_context_default());
}

TFakeWatcher::~TFakeWatcher() noexcept {
    if (ExportTimer_ != nullptr) {
        // Destroying a still-pending timer keeps Export from running on a destroyed watcher; the
        // unref releases the reference kept since creation.
        g_source_destroy(ExportTimer_);
        g_source_unref(ExportTimer_);
    }
    if (!Connection_) return;
    if (Registration_ != 0) g_dbus_connection_unregister_object(Connection_.get(), Registration_);
    // Closed at once, as a watcher that exits: its name goes away with the connection.
    g_dbus_connection_close_sync(Connection_.get(), nullptr, nullptr);
}

void TFakeWatcher::Export() {
    static const GDBusInterfaceVTable vtable = {OnMethodCall, OnGetProperty, nullptr, {}};
    Registration_ = g_dbus_connection_register_object(Connection_.get(), kWatcherPath, Node_->interfaces[0], &vtable,
                                                      this, nullptr, nullptr);
    // Exported_ turns true only on a successful registration, which ends the counting of early
    // calls.
    Exported_ = Registration_ != 0;
}

std::vector<std::string> TFakeWatcher::Services() const {
    std::vector<std::string> services;
    for (const TRegistration& r : Registrations_)
        if (std::find(services.begin(), services.end(), r.Service) == services.end()) services.push_back(r.Service);
    return services;
}

void TFakeWatcher::OnMethodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                                const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                gpointer self) {
    auto& watcher = *static_cast<TFakeWatcher*>(self);
    if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // A service registered twice is recorded twice; Services drops the repeats.
        watcher.Registrations_.push_back({service, sender});
        g_dbus_connection_emit_signal(connection, nullptr, kWatcherPath, kWatcherName, "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", service), nullptr);
    }
    // RegisterStatusNotifierHost is also answered with an empty success, and it is not recorded.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TFakeWatcher::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                      GError** error, gpointer self) {
    auto& watcher = *static_cast<TFakeWatcher*>(self);
    if (std::strcmp(name, "RegisteredStatusNotifierItems") == 0) {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const std::string& service : watcher.Services()) g_variant_builder_add(&list, "s", service.c_str());
        return g_variant_builder_end(&list);
    }
    // A host is always reported as registered, and the protocol version is always 0.
    if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (std::strcmp(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
    return nullptr;
}

}  // namespace pv::sni::test
