/*
 * Test helpers that drive the thread's default GLib main context while waiting for D-Bus replies,
 * so a service registered in the same context can answer. Call starts an asynchronous method call
 * and spins RunUntil until its callback marks the shared state done or the wait runs out. The
 * property, NameHasOwner and LayoutTopLevel helpers build on the resulting TReply and unpack its
 * GVariant.
 */
#include "linux/bus_test_support.h"

#include <memory>

#include "platform/linux/status_notifier.h"

namespace pv::sni::test {

bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
    // g_get_monotonic_time counts microseconds, hence the factor; for example, 5000 ms puts the
    // deadline 5,000,000 µs ahead.
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    GMainContext* context = g_main_context_default();
    while (!condition()) {
        if (g_get_monotonic_time() >= deadline) return false;
        // A short wake-up so that the deadline is kept even when no source fires.
        GSource* tick = g_timeout_source_new(10);
        g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, context);
        // A blocking iteration returns within about 10 ms because the tick fires, so the deadline
        // is checked at least that often.
        g_main_context_iteration(context, TRUE);
        // The tick is destroyed whether or not it fired, so no sources pile up across loop turns.
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    return true;
}

void RunFor(int milliseconds) {
    // A condition that never holds makes RunUntil run the full time and return false.
    RunUntil([] { return false; }, milliseconds);
}

glib::TConnection Connect() {
    // Resolves the session bus address from the environment, so a test that points the environment
    // at a private daemon gets that bus.
    glib::TString address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!address) return {};
    return glib::TConnection(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

TReply Call(GDBusConnection* connection, const std::string& destination, const std::string& path,
            const std::string& interfaceName, const std::string& method, GVariant* parameters) {
    struct TWait {
        bool Done = false;
        TReply Reply;
    };
    // The callback owns a heap copy of this shared_ptr, passed as user data, so TWait stays alive
    // even if the answer arrives after Call has returned.
    auto wait = std::make_shared<TWait>();
    g_dbus_connection_call(
        connection, destination.c_str(), path.c_str(), interfaceName.c_str(), method.c_str(), parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Adopting the pointer frees the one heap copy allocated per call when the callback
            // ends.
            std::unique_ptr<std::shared_ptr<TWait>> held(static_cast<std::shared_ptr<TWait>*>(data));
            TWait& w = **held;
            GError* raw = nullptr;
            w.Reply.Value = glib::TVariant(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
            glib::TError error(raw);
            if (error) {
                glib::TString remote(g_dbus_error_get_remote_error(error.get()));
                // g_dbus_error_get_remote_error gives a name only for errors sent by the peer;
                // local failures, such as the call's own timeout, get "(local error)".
                w.Reply.ErrorName = remote ? remote.get() : "(local error)";
                w.Reply.ErrorMessage = error->message;
            }
            w.Done = true;
        },
        new std::shared_ptr<TWait>(wait));
    // The 8000 ms wait outlasts the 5000 ms call timeout, so an unanswered call normally ends as a
    // local timeout error. "(no answer)" marks the case where not even that arrived.
    if (!RunUntil([&] { return wait->Done; }, 8000)) wait->Reply.ErrorName = "(no answer)";
    return std::move(wait->Reply);
}

TReply GetAllItemProperties(GDBusConnection* connection, const std::string& busName) {
    return Call(connection, busName, kItemPath, "org.freedesktop.DBus.Properties", "GetAll",
                g_variant_new("(s)", kItemInterface));
}

glib::TVariant ItemProperty(GDBusConnection* connection, const std::string& busName, const char* name) {
    TReply reply = Call(connection, busName, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", kItemInterface, name));
    if (!reply.Ok()) return {};
    GVariant* boxed = nullptr;
    // The Get reply is (v); unpacking with "v" yields the inner value, for example the "s" value
    // of a string property.
    g_variant_get(reply.Value.Get(), "(v)", &boxed);
    return glib::TVariant(boxed);
}

bool NameHasOwner(GDBusConnection* connection, const std::string& name) {
    TReply reply = Call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameHasOwner", g_variant_new("(s)", name.c_str()));
    gboolean has = FALSE;
    // A failed call leaves has as FALSE, so an error reads as "no owner".
    if (reply.Ok()) g_variant_get(reply.Value.Get(), "(b)", &has);
    return has != FALSE;
}

std::vector<TMenuRow> LayoutTopLevel(GVariant* reply) {
    std::vector<TMenuRow> rows;
    if (reply == nullptr) return rows;
    // A GetLayout reply is (u(ia{sv}av)): child 1 is the root layout, whose child 2 holds the
    // top-level items, each boxed in a variant.
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        TMenuRow row;
        GVariant* properties = nullptr;
        // The nullptr skips each item's own children, so only the top level is read.
        g_variant_get(child, "(i@a{sv}@av)", &row.Id, &properties, nullptr);
        const gchar* text = nullptr;
        // "&s" borrows from properties, so the text is copied into the row before properties is
        // unreffed below. Absent keys leave Label and Type empty.
        if (g_variant_lookup(properties, "label", "&s", &text)) row.Label = text;
        if (g_variant_lookup(properties, "type", "&s", &text)) row.Type = text;
        gboolean enabled = TRUE;
        // Absent "enabled" keeps the row enabled; for example, the item (7, {'label': <'Exit'>},
        // []) becomes Id 7, Label "Exit", Type "", Enabled true.
        if (g_variant_lookup(properties, "enabled", "b", &enabled)) row.Enabled = enabled;
        rows.push_back(row);
        // Each child value, unboxed variant and @-extracted dictionary is a new reference,
        // released here.
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    return rows;
}

}  // namespace pv::sni::test
