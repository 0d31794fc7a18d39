/*
 * Fake NetworkManager for a test bus. Devices and their connections are stored by device path
 * whether or not the fake is running. Start connects, exports the manager object plus each
 * readable device's Device, ActiveConnection and Settings.Connection objects, and requests the
 * well-known name; Stop unregisters everything and closes the connection, so the name disappears.
 * Changes made while running are announced with DeviceAdded, DeviceRemoved or PropertiesChanged.
 * The static callbacks answer calls and property reads from the stored state, finding the owning
 * device through the object path.
 */
#include "linux/fake_network_manager.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/linux/network_manager.h"

namespace pv::linuxnet::test {

namespace {

// One XML node holds all four interfaces; the index constants below select them from
// Node_->interfaces by position.
constexpr char kIntrospection[] =
    "<node>"
    "  <interface name='org.freedesktop.NetworkManager'>"
    "    <method name='GetDevices'><arg name='devices' type='ao' direction='out'/></method>"
    "    <method name='GetDeviceByIpIface'>"
    "      <arg name='iface' type='s' direction='in'/><arg name='device' type='o' direction='out'/>"
    "    </method>"
    "    <signal name='DeviceAdded'><arg type='o'/></signal>"
    "    <signal name='DeviceRemoved'><arg type='o'/></signal>"
    "  </interface>"
    "  <interface name='org.freedesktop.NetworkManager.Device'>"
    "    <property name='Interface' type='s' access='read'/>"
    "    <property name='IpInterface' type='s' access='read'/>"
    "    <property name='Ip4Connectivity' type='u' access='read'/>"
    "    <property name='Ip6Connectivity' type='u' access='read'/>"
    "    <property name='ActiveConnection' type='o' access='read'/>"
    "    <property name='AvailableConnections' type='ao' access='read'/>"
    "  </interface>"
    "  <interface name='org.freedesktop.NetworkManager.Connection.Active'>"
    "    <property name='Uuid' type='s' access='read'/>"
    "  </interface>"
    "  <interface name='org.freedesktop.NetworkManager.Settings.Connection'>"
    "    <method name='GetSettings'><arg name='settings' type='a{sa{sv}}' direction='out'/></method>"
    "  </interface>"
    "</node>";
constexpr char kDevicePathPrefix[] = "/org/freedesktop/NetworkManager/Devices/";
constexpr char kActivePathPrefix[] = "/org/freedesktop/NetworkManager/ActiveConnection/";
constexpr char kSettingsPathPrefix[] = "/org/freedesktop/NetworkManager/Settings/";
// Positions in kIntrospection: 0 is the manager, 1 the device, 2 the active connection and 3 the
// settings connection.
constexpr int kDeviceInterfaceIndex = 1;
constexpr int kActiveInterfaceIndex = 2;
constexpr int kSettingsInterfaceIndex = 3;

// The number that ends a device's path.
std::string DeviceNumber(const std::string& devicePath) { return devicePath.substr(sizeof kDevicePathPrefix - 1); }
// sizeof the prefix minus its terminator is where the number starts:
// /org/freedesktop/NetworkManager/Devices/3 gives "3", so its active connection is
// /org/freedesktop/NetworkManager/ActiveConnection/3.
std::string ActivePath(const std::string& devicePath) { return kActivePathPrefix + DeviceNumber(devicePath); }
// There is one settings object per available connection, numbered from 0; device 3's second one is
// /org/freedesktop/NetworkManager/Settings/3_1.
std::string SettingsPath(const std::string& devicePath, std::size_t index) {
    return kSettingsPathPrefix + DeviceNumber(devicePath) + "_" + std::to_string(index);
}
// RequestName's reply code for becoming the primary owner.
constexpr guint32 kNamePrimaryOwner = 1;

// Blocks until queued messages are written, so signals reach the bus before the test moves on.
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
    // The device's path is the signal's only argument, and the signal is emitted from the
    // manager's path.
    g_dbus_connection_emit_signal(connection, nullptr, kNetworkManagerPath, kNetworkManagerInterface, member,
                                  g_variant_new("(o)", path.c_str()), nullptr);
    Flush(connection);
}

bool TFakeNetworkManager::Start() {
    // Stopping first makes a repeated Start begin with a fresh connection and fresh registrations.
    Stop();
    Connection_ = Bus_.Connect();
    if (!Connection_) return false;
    // Node_ is parsed once and reused by later Starts.
    if (!Node_) Node_.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static constexpr GDBusInterfaceVTable kManagerVTable = {&TFakeNetworkManager::OnManagerCall, nullptr, nullptr, {nullptr}};
    Registrations_[kNetworkManagerPath] = g_dbus_connection_register_object(
        Connection_.get(), kNetworkManagerPath, Node_->interfaces[0], &kManagerVTable, this, nullptr, nullptr);
    // Devices added while stopped are exported here without any DeviceAdded signal.
    for (const auto& [path, device] : Devices_) Serve(path);
    glib::TVariant reply(g_dbus_connection_call_sync(
        Connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kNetworkManagerName, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr));
    guint32 answer = 0;
    if (!reply.Empty()) g_variant_get(reply.Get(), "(u)", &answer);
    // Returns false when the name is already owned or the call failed; the objects stay registered
    // either way.
    return answer == kNamePrimaryOwner;
}

void TFakeNetworkManager::Stop() {
    // Stop does nothing when not running, so Start can call it unconditionally.
    if (!Connection_) return;
    for (const auto& [path, registration] : Registrations_)
        g_dbus_connection_unregister_object(Connection_.get(), registration);
    Registrations_.clear();
    // Closing the connection releases the well-known name; Devices_ and Connections_ are kept so
    // Start can publish them again.
    g_dbus_connection_close_sync(Connection_.get(), nullptr, nullptr);
    Connection_.reset();
}

void TFakeNetworkManager::Register(const std::string& path, int interfaceIndex, const GDBusInterfaceVTable* vtable) {
    // Registrations are keyed by path, so registering the same path again overwrites the stored
    // id.
    Registrations_[path] = g_dbus_connection_register_object(Connection_.get(), path.c_str(),
                                                             Node_->interfaces[interfaceIndex], vtable, this, nullptr,
                                                             nullptr);
}

void TFakeNetworkManager::Serve(const std::string& path) {
    // An Unreadable device is still listed by GetDevices but exports no object, so reads of its
    // properties fail.
    if (Devices_.at(path).Unreadable) return;
    // operator[] yields an empty record if none was stored for this path.
    const TFakeConnections& connections = Connections_[path];
    static constexpr GDBusInterfaceVTable kDeviceVTable = {nullptr, &TFakeNetworkManager::OnDeviceProperty, nullptr, {nullptr}};
    static constexpr GDBusInterfaceVTable kActiveVTable = {nullptr, &TFakeNetworkManager::OnActiveProperty, nullptr, {nullptr}};
    static constexpr GDBusInterfaceVTable kSettingsVTable = {&TFakeNetworkManager::OnConnectionCall, nullptr, nullptr, {nullptr}};
    Register(path, kDeviceInterfaceIndex, &kDeviceVTable);
    // The active object exists only while ActiveUuid is set, matching ActiveConnection, which
    // reads "/" otherwise.
    if (connections.ActiveUuid) Register(ActivePath(path), kActiveInterfaceIndex, &kActiveVTable);
    for (std::size_t i = 0; i < connections.AvailableUuids.size(); ++i)
        Register(SettingsPath(path, i), kSettingsInterfaceIndex, &kSettingsVTable);
}

// Maps an object path back to its device's record by rebuilding each device's paths, which costs
// one pass over all devices. index is set only for a settings path.
const TFakeConnections* TFakeNetworkManager::ConnectionsAt(const std::string& path, std::size_t* index) const {
    for (const auto& [devicePath, connections] : Connections_) {
        // An active-connection path returns here without touching index.
        if (connections.ActiveUuid && path == ActivePath(devicePath)) return &connections;
        for (std::size_t i = 0; i < connections.AvailableUuids.size(); ++i) {
            if (path != SettingsPath(devicePath, i)) continue;
            if (index != nullptr) *index = i;
            return &connections;
        }
    }
    return nullptr;
}

std::string TFakeNetworkManager::AddDevice(const TFakeDevice& device, TFakeConnections connections) {
    // Numbers only grow, so a removed device's path is never handed out again; with NextDevice_ at
    // 4 the path ends in /4 and the next one in /5.
    const std::string path = kDevicePathPrefix + std::to_string(NextDevice_++);
    Devices_[path] = device;
    Connections_[path] = std::move(connections);
    // While stopped, the device is only stored, and Start exports it later.
    if (Connection_) {
        Serve(path);
        EmitDeviceListSignal(Connection_.get(), "DeviceAdded", path);
    }
    return path;
}

void TFakeNetworkManager::RemoveDevice(const std::string& path) {
    // The paths are gathered before Connections_ is erased, because the number of settings objects
    // comes from it. The active path is included even if it was never registered, and the lookup
    // below skips it.
    std::vector<std::string> served{path, ActivePath(path)};
    if (const auto it = Connections_.find(path); it != Connections_.end())
        for (std::size_t i = 0; i < it->second.AvailableUuids.size(); ++i) served.push_back(SettingsPath(path, i));
    Devices_.erase(path);
    Connections_.erase(path);
    // While stopped, nothing is exported, so only the stored state changes and no signal goes out.
    if (!Connection_) return;
    for (const std::string& object : served) {
        if (const auto it = Registrations_.find(object); it != Registrations_.end()) {
            g_dbus_connection_unregister_object(Connection_.get(), it->second);
            Registrations_.erase(it);
        }
    }
    // The signal goes out after the objects are unregistered, so a client reacting to it can no
    // longer read the device.
    EmitDeviceListSignal(Connection_.get(), "DeviceRemoved", path);
}

void TFakeNetworkManager::SetConnectivity(const std::string& path, std::uint32_t ip4, std::uint32_t ip6) {
    // at throws std::out_of_range for a path that was never added or was already removed.
    TFakeDevice& device = Devices_.at(path);
    device.Ip4Connectivity = ip4;
    device.Ip6Connectivity = ip6;
    // Both new values go out in PropertiesChanged; while stopped, they simply wait for the next
    // reads.
    if (Connection_) EmitConnectivityChanged(Connection_.get(), path, ip4, ip6);
}

void TFakeNetworkManager::InvalidateConnectivity(const std::string& path, std::uint32_t ip4, std::uint32_t ip6) {
    TFakeDevice& device = Devices_.at(path);
    device.Ip4Connectivity = ip4;
    device.Ip6Connectivity = ip6;
    if (!Connection_) return;
    // Unlike SetConnectivity, the signal carries no values, only the two names as invalidated, so
    // a client must read them again through Get to see ip4 and ip6.
    const char* const invalidated[] = {"Ip4Connectivity", "Ip6Connectivity"};
    g_dbus_connection_emit_signal(
        Connection_.get(), nullptr, path.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(s@a{sv}@as)", kNetworkManagerDeviceInterface, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0),
                      g_variant_new_strv(invalidated, 2)),
        nullptr);
    Flush(Connection_.get());
}

void TFakeNetworkManager::OnManagerCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                        gpointer data) {
    auto& self = *static_cast<TFakeNetworkManager*>(data);
    // The manager interface has only this method and GetDevices, so any other call that reaches
    // here is GetDevices.
    if (std::string_view(method) == "GetDeviceByIpIface") {
        const gchar* name = nullptr;
        g_variant_get(parameters, "(&s)", &name);
        for (const auto& [path, device] : self.Devices_) {
            // Matches the Interface field, not IpInterface; the first match in Devices_ iteration
            // order wins.
            if (device.Interface != name) continue;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
            return;
        }
        // An unknown name gets a named D-Bus error, so clients can tell it apart from a transport
        // failure.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.NetworkManager.UnknownDevice",
                                                   "No device found for the requested iface.");
        return;
    }
    // The counter rises before FailDeviceList_ is checked, so failed calls are counted too.
    ++self.DeviceListCalls_;
    if (self.FailDeviceList_) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "no devices today");
        return;
    }
    GVariantBuilder paths;
    g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
    // Lists every stored device, Unreadable ones included, in Devices_ iteration order.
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
    // Connections_ may hold no entry for the path; an empty local record is then used, giving no
    // active and no available connections.
    const auto connections = self.Connections_.find(it->first);
    const TFakeConnections none;
    const TFakeConnections& held = connections != self.Connections_.end() ? connections->second : none;
    if (property == "ActiveConnection")
        return g_variant_new_object_path(held.ActiveUuid ? ActivePath(it->first).c_str() : "/");
    if (property == "AvailableConnections") {
        GVariantBuilder paths;
        g_variant_builder_init(&paths, G_VARIANT_TYPE("ao"));
        // Two available uuids on device 3, for example, give
        // /org/freedesktop/NetworkManager/Settings/3_0 and
        // /org/freedesktop/NetworkManager/Settings/3_1.
        for (std::size_t i = 0; i < held.AvailableUuids.size(); ++i)
            g_variant_builder_add(&paths, "o", SettingsPath(it->first, i).c_str());
        return g_variant_builder_end(&paths);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
}

GVariant* TFakeNetworkManager::OnActiveProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                                const gchar* name, GError** error, gpointer data) {
    const auto& self = *static_cast<const TFakeNetworkManager*>(data);
    const TFakeConnections* connections = self.ConnectionsAt(path, nullptr);
    // Only the Uuid property exists. A path whose device no longer has an active uuid also answers
    // with UnknownProperty.
    if (connections == nullptr || !connections->ActiveUuid || std::string_view(name) != "Uuid") {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s at %s", name, path);
        return nullptr;
    }
    return g_variant_new_string(connections->ActiveUuid->c_str());
}

void TFakeNetworkManager::OnConnectionCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                           const gchar*, GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    const auto& self = *static_cast<const TFakeNetworkManager*>(data);
    std::size_t index = 0;
    const TFakeConnections* connections = self.ConnectionsAt(path, &index);
    // Rejects a path that no longer maps to a settings entry of a stored device.
    if (connections == nullptr || index >= connections->AvailableUuids.size()) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "no connection");
        return;
    }
    GVariantBuilder group;
    g_variant_builder_init(&group, G_VARIANT_TYPE("a{sv}"));
    // Every settings object reports the same id; only the uuid differs, taken from the list
    // position encoded in the path, so 3_1 gives AvailableUuids[1].
    g_variant_builder_add(&group, "{sv}", "id", g_variant_new_string("Wired connection"));
    g_variant_builder_add(&group, "{sv}", "uuid", g_variant_new_string(connections->AvailableUuids[index].c_str()));
    GVariantBuilder settings;
    g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sa{sv}}"));
    // The returned settings hold a single "connection" group.
    g_variant_builder_add(&settings, "{sa{sv}}", "connection", &group);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &settings));
}

}  // namespace pv::linuxnet::test
