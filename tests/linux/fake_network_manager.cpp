#include "linux/fake_network_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/network_manager.h"

namespace pv::linuxnet::test {

namespace {

constexpr char kIntrospection[] =
    "<node>"
    "  <interface name='org.freedesktop.NetworkManager'>"
    "    <method name='GetDevices'><arg name='devices' type='ao' direction='out'/></method>"
    "    <signal name='DeviceAdded'><arg type='o'/></signal>"
    "    <signal name='DeviceRemoved'><arg type='o'/></signal>"
    "  </interface>"
    "  <interface name='org.freedesktop.NetworkManager.Device'>"
    "    <property name='Interface' type='s' access='read'/>"
    "    <property name='IpInterface' type='s' access='read'/>"
    "    <property name='Ip4Connectivity' type='u' access='read'/>"
    "    <property name='Ip6Connectivity' type='u' access='read'/>"
    "  </interface>"
    "</node>";
constexpr char kDevicePathPrefix[] = "/org/freedesktop/NetworkManager/Devices/";
constexpr guint32 kNamePrimaryOwner = 1;

void Flush(GDBusConnection* connection) { g_dbus_connection_flush_sync(connection, nullptr, nullptr); }

}  // namespace

void EmitConnectivityChanged(GDBusConnection* connection, const std::string& path, std::uint32_t ip4,
                             std::uint32_t ip6) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "Ip4Connectivity", g_variant_new_uint32(ip4));
    g_variant_builder_add(&changed, "{sv}", "Ip6Connectivity", g_variant_new_uint32(ip6));
    g_dbus_connection_emit_signal(connection, nullptr, path.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", kNetworkManagerDeviceInterface, &changed, nullptr),
                                  nullptr);
    Flush(connection);
}

void EmitDeviceListSignal(GDBusConnection* connection, const char* member, const std::string& path) {
    g_dbus_connection_emit_signal(connection, nullptr, kNetworkManagerPath, kNetworkManagerInterface, member,
                                  g_variant_new("(o)", path.c_str()), nullptr);
    Flush(connection);
}

bool TFakeNetworkManager::Start() {
    Stop();
    Connection_ = Bus_.Connect();
    if (!Connection_) return false;
    if (!Node_) Node_.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static constexpr GDBusInterfaceVTable kManagerVTable = {&TFakeNetworkManager::OnManagerCall, nullptr, nullptr, {nullptr}};
    Registrations_[kNetworkManagerPath] = g_dbus_connection_register_object(
        Connection_.get(), kNetworkManagerPath, Node_->interfaces[0], &kManagerVTable, this, nullptr, nullptr);
    for (const auto& [path, device] : Devices_) Serve(path);
    glib::TVariant reply(g_dbus_connection_call_sync(
        Connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kNetworkManagerName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr));
    guint32 answer = 0;
    if (!reply.Empty()) g_variant_get(reply.Get(), "(u)", &answer);
    return answer == kNamePrimaryOwner;
}

void TFakeNetworkManager::Stop() {
    if (!Connection_) return;
    for (const auto& [path, registration] : Registrations_)
        g_dbus_connection_unregister_object(Connection_.get(), registration);
    Registrations_.clear();
    g_dbus_connection_close_sync(Connection_.get(), nullptr, nullptr);
    Connection_.reset();
}

void TFakeNetworkManager::Serve(const std::string& path) {
    if (Devices_.at(path).Unreadable) return;
    static constexpr GDBusInterfaceVTable kDeviceVTable = {nullptr, &TFakeNetworkManager::OnDeviceProperty, nullptr, {nullptr}};
    Registrations_[path] = g_dbus_connection_register_object(Connection_.get(), path.c_str(), Node_->interfaces[1],
                                                             &kDeviceVTable, this, nullptr, nullptr);
}

std::string TFakeNetworkManager::AddDevice(const TFakeDevice& device) {
    const std::string path = kDevicePathPrefix + std::to_string(NextDevice_++);
    Devices_[path] = device;
    if (Connection_) {
        Serve(path);
        EmitDeviceListSignal(Connection_.get(), "DeviceAdded", path);
    }
    return path;
}

void TFakeNetworkManager::RemoveDevice(const std::string& path) {
    Devices_.erase(path);
    if (!Connection_) return;
    if (const auto it = Registrations_.find(path); it != Registrations_.end()) {
        g_dbus_connection_unregister_object(Connection_.get(), it->second);
        Registrations_.erase(it);
    }
    EmitDeviceListSignal(Connection_.get(), "DeviceRemoved", path);
}

void TFakeNetworkManager::SetConnectivity(const std::string& path, std::uint32_t ip4, std::uint32_t ip6) {
    TFakeDevice& device = Devices_.at(path);
    device.Ip4Connectivity = ip4;
    device.Ip6Connectivity = ip6;
    if (Connection_) EmitConnectivityChanged(Connection_.get(), path, ip4, ip6);
}

void TFakeNetworkManager::InvalidateConnectivity(const std::string& path, std::uint32_t ip4, std::uint32_t ip6) {
    TFakeDevice& device = Devices_.at(path);
    device.Ip4Connectivity = ip4;
    device.Ip6Connectivity = ip6;
    if (!Connection_) return;
    const char* const invalidated[] = {"Ip4Connectivity", "Ip6Connectivity"};
    g_dbus_connection_emit_signal(
        Connection_.get(), nullptr, path.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(s@a{sv}@as)", kNetworkManagerDeviceInterface, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0),
                      g_variant_new_strv(invalidated, 2)),
        nullptr);
    Flush(Connection_.get());
}

void TFakeNetworkManager::OnManagerCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                        GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<TFakeNetworkManager*>(data);
    ++self.DeviceListCalls_;
    if (self.FailDeviceList_) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "no devices today");
        return;
    }
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    for (const auto& [path, device] : self.Devices_) g_variant_builder_add(&paths, "o", path.c_str());
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ao)", &paths));
}

GVariant* TFakeNetworkManager::OnDeviceProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                                const gchar* name, GError** error, gpointer data) {
    auto& self = *static_cast<TFakeNetworkManager*>(data);
    const auto it = self.Devices_.find(path);
    if (it == self.Devices_.end()) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "no device %s", path);
        return nullptr;
    }
    const TFakeDevice& device = it->second;
    const std::string property = name;
    if (property == "Interface") return g_variant_new_string(device.Interface.c_str());
    if (property == "IpInterface") return g_variant_new_string(device.IpInterface.c_str());
    if (property == "Ip4Connectivity") return g_variant_new_uint32(device.Ip4Connectivity);
    if (property == "Ip6Connectivity") return g_variant_new_uint32(device.Ip6Connectivity);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
}

}  // namespace pv::linuxnet::test
