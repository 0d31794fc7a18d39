#pragma once
// NetworkManager as the connectivity service sees it, on a test's stand-in system bus: it owns
// org.freedesktop.NetworkManager, answers GetDevices, serves each device's properties (Interface,
// IpInterface, Ip4Connectivity, Ip6Connectivity) and sends PropertiesChanged, DeviceAdded and
// DeviceRemoved as the real one does. It can leave the bus and come back (a new owner). For the
// connection editor it also finds a device by its interface (GetDeviceByIpIface) and serves the
// device's active connection (its Uuid) and the connections it could activate (their settings).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "linux/bus_daemon.h"

namespace pv::linuxnet::test {

struct TFakeDevice {
    std::string Interface;
    std::string IpInterface;
    std::uint32_t Ip4Connectivity = 0;
    std::uint32_t Ip6Connectivity = 0;
    bool Unreadable = false;  // listed, but no object serves it: reading its properties fails
};

// The connections NetworkManager has for a device.
struct TFakeConnections {
    std::optional<std::string> ActiveUuid;    // the Uuid of the connection active on it; none active
    std::vector<std::string> AvailableUuids;  // the uuid settings of the connections it could activate
};

// Sends a device's PropertiesChanged from any connection (the owner's, or a spoof).
void EmitConnectivityChanged(GDBusConnection* connection, const std::string& path, std::uint32_t ip4,
                             std::uint32_t ip6);
// Sends the manager's DeviceAdded or DeviceRemoved from any connection.
void EmitDeviceListSignal(GDBusConnection* connection, const char* member, const std::string& path);

class TFakeNetworkManager {
public:
    // Not on the bus until Start.
    explicit TFakeNetworkManager(const linuxapp::test::TBusDaemon& bus) : Bus_(bus) {}
    ~TFakeNetworkManager() { Stop(); }
    TFakeNetworkManager(const TFakeNetworkManager&) = delete;
    TFakeNetworkManager& operator=(const TFakeNetworkManager&) = delete;

    // Connects, serves every device and takes the name; false when it could not.
    bool Start();
    // Leaves the bus (its name goes with its connection).
    void Stop();

    // Adds a device (announced with DeviceAdded while on the bus); its object path.
    std::string AddDevice(const TFakeDevice& device, TFakeConnections connections = {});
    void RemoveDevice(const std::string& path);
    // Changes a device's connectivity and announces it with PropertiesChanged.
    void SetConnectivity(const std::string& path, std::uint32_t ip4, std::uint32_t ip6);
    // Changes it and announces only that the values are no longer valid (their names, no values).
    void InvalidateConnectivity(const std::string& path, std::uint32_t ip4, std::uint32_t ip6);
    // GetDevices answers with an error.
    void FailDeviceList(bool fail) { FailDeviceList_ = fail; }
    int DeviceListCalls() const { return DeviceListCalls_; }

    GDBusConnection* Connection() const { return Connection_.get(); }

private:
    void Serve(const std::string& path);
    static void OnManagerCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant*, GDBusMethodInvocation* invocation, gpointer data);
    static void OnConnectionCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                                 GVariant*, GDBusMethodInvocation* invocation, gpointer data);
    static GVariant* OnActiveProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                      const gchar* name, GError** error, gpointer data);
    // The connections of the device a connection object's path belongs to; null when none.
    const TFakeConnections* ConnectionsAt(const std::string& path, std::size_t* index) const;
    void Register(const std::string& path, int interfaceIndex, const GDBusInterfaceVTable* vtable);
    static GVariant* OnDeviceProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                      const gchar* name, GError** error, gpointer data);

    const linuxapp::test::TBusDaemon& Bus_;
    glib::TConnection Connection_;
    glib::TNodeInfo Node_;
    std::map<std::string, TFakeDevice> Devices_;
    std::map<std::string, TFakeConnections> Connections_;  // per device path
    std::map<std::string, guint> Registrations_;  // per device path; the manager's under its own path
    int NextDevice_ = 1;
    bool FailDeviceList_ = false;
    int DeviceListCalls_ = 0;
};

}  // namespace pv::linuxnet::test
