// The smallest panel icon we can write with GDBus alone: one StatusNotifierItem on a bus connection
// of its own, registered with the watcher (again whenever the watcher's owner changes), its picture
// a plain colour that alternates every second with a NewIcon signal. The yardstick that start-up,
// memory, idle CPU and bus traffic of the real program are measured against, and the icon the
// real-panel test looks for on a screenshot.
//
// Usage: reference_item [--fixed]
//   --fixed  keep the first colour (no change, no signal: an idle program)
// Ends with status 0 on SIGTERM or SIGINT, 1 when the bus cannot be reached.
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux/glib_handles.h"

namespace {

using namespace pv;

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kNoMenu = "/NO_DBUSMENU";
constexpr const char* kTitle = "Pulsivo reference item";
constexpr guint kPeriodMs = 1000;
// The two colours, ARGB; the real-panel test looks for them.
constexpr std::uint32_t kColours[] = {0xFF1E90FFu, 0xFFFF8C00u};
constexpr int kSizes[] = {22, 16};
// Some watchers own their name a moment before their object answers.
constexpr guint kRetryMs = 250;
constexpr int kMostAttempts = 20;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
  </interface>
</node>)xml";

struct TReference {
    glib::TConnection Connection;
    std::string BusName;
    std::size_t Colour = 0;
    bool Fixed = false;
    int Attempts = 0;
    guint Retry = 0;
    GMainLoop* Loop = nullptr;
};

// One square of a plain colour; ARGB bytes in network order.
GVariant* Pixmap(int size, std::uint32_t argb) {
    const std::uint8_t pixel[] = {static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
                                  static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size * size) * sizeof pixel);
    for (std::size_t at = 0; at < bytes.size(); at += sizeof pixel) std::memcpy(&bytes[at], pixel, sizeof pixel);
    GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    return g_variant_new("(ii@ay)", size, size, data);
}

GVariant* Pixmaps(std::uint32_t argb) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    for (int size : kSizes) g_variant_builder_add_value(&list, Pixmap(size, argb));
    return g_variant_builder_end(&list);
}

GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** error,
                      gpointer data) {
    const auto& self = *static_cast<TReference*>(data);
    if (std::strcmp(name, "Category") == 0) return g_variant_new_string("Hardware");
    if (std::strcmp(name, "Id") == 0) return g_variant_new_string("pulsivo-reference");
    if (std::strcmp(name, "Title") == 0) return g_variant_new_string(kTitle);
    if (std::strcmp(name, "Status") == 0) return g_variant_new_string("Active");
    if (std::strcmp(name, "IconPixmap") == 0) return Pixmaps(kColours[self.Colour]);
    if (std::strcmp(name, "ToolTip") == 0)
        return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), kTitle,
                             self.Fixed ? "fixed picture" : "picture changes every second");
    if (std::strcmp(name, "ItemIsMenu") == 0) return g_variant_new_boolean(FALSE);
    if (std::strcmp(name, "Menu") == 0) return g_variant_new_object_path(kNoMenu);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
    return nullptr;
}

// The clicks do nothing; GDBus has checked the arguments against the interface already.
void CallMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                GDBusMethodInvocation* invocation, gpointer) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void Register(TReference& self);

gboolean RetryRegister(gpointer data) {
    auto& self = *static_cast<TReference*>(data);
    self.Retry = 0;
    Register(self);
    return G_SOURCE_REMOVE;
}

void Registered(GObject* source, GAsyncResult* result, gpointer data) {
    auto& self = *static_cast<TReference*>(data);
    GError* raw = nullptr;
    glib::TVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    const glib::TError error(raw);
    if (!error) return;
    if (++self.Attempts < kMostAttempts) {
        self.Retry = g_timeout_add(kRetryMs, RetryRegister, &self);
        return;
    }
    std::fprintf(stderr, "reference_item: the watcher refused the item: %s\n", error->message);
}

void Register(TReference& self) {
    g_dbus_connection_call(self.Connection.get(), kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", self.BusName.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, Registered, &self);
}

// Called for the first owner and again after every change of owner.
void WatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto& self = *static_cast<TReference*>(data);
    if (self.Retry != 0) g_source_remove(self.Retry);
    self.Retry = 0;
    self.Attempts = 0;
    Register(self);
}

gboolean NextColour(gpointer data) {
    auto& self = *static_cast<TReference*>(data);
    self.Colour = (self.Colour + 1) % std::size(kColours);
    g_dbus_connection_emit_signal(self.Connection.get(), nullptr, kItemPath, kItemInterface, "NewIcon", nullptr,
                                  nullptr);
    return G_SOURCE_CONTINUE;
}

gboolean Quit(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    TReference self;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fixed") == 0) {
            self.Fixed = true;
        } else {
            std::fprintf(stderr, "usage: reference_item [--fixed]\n");
            return 2;
        }
    }

    GError* raw = nullptr;
    const glib::TString address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (address) {
        self.Connection.reset(g_dbus_connection_new_for_address_sync(
            address.get(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &raw));
    }
    const glib::TNodeInfo node(self.Connection ? g_dbus_node_info_new_for_xml(kIntrospection, &raw) : nullptr);
    const GDBusInterfaceVTable vtable{CallMethod, GetProperty, nullptr, {}};
    if (!node || g_dbus_connection_register_object(self.Connection.get(), kItemPath, node->interfaces[0], &vtable,
                                                   &self, nullptr, &raw) == 0) {
        const glib::TError error(raw);
        std::fprintf(stderr, "reference_item: %s\n", error ? error->message : "no session bus");
        return 1;
    }
    // The name is the item's address for the watcher; owning it never waits for anyone.
    self.BusName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    const guint owner = g_bus_own_name_on_connection(self.Connection.get(), self.BusName.c_str(),
                                                      G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr, nullptr, nullptr,
                                                      nullptr);
    const guint watcher = g_bus_watch_name_on_connection(self.Connection.get(), kWatcherName,
                                                         G_BUS_NAME_WATCHER_FLAGS_NONE, WatcherAppeared, nullptr,
                                                         &self, nullptr);

    self.Loop = g_main_loop_new(nullptr, FALSE);
    const guint timer = self.Fixed ? 0 : g_timeout_add(kPeriodMs, NextColour, &self);
    g_unix_signal_add(SIGTERM, Quit, self.Loop);
    g_unix_signal_add(SIGINT, Quit, self.Loop);
    g_main_loop_run(self.Loop);

    if (timer != 0) g_source_remove(timer);
    if (self.Retry != 0) g_source_remove(self.Retry);
    g_bus_unwatch_name(watcher);
    g_bus_unown_name(owner);
    g_main_loop_unref(self.Loop);
    return 0;
}
