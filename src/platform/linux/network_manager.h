#pragma once
// NetworkManager's view of which links reach the internet: per device, its interface names and
// its IPv4 and IPv6 connectivity, read when NetworkManager's name gets an owner on the system bus
// and followed through the owner's signals (a device's PropertiesChanged, the manager's DeviceAdded
// and DeviceRemoved), never polled. Runs on the main context of the thread that makes it.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/glib_handles.h"
#include "platform/linux/route_dump.h"

namespace pv::linuxnet {

inline constexpr char kNetworkManagerName[] = "org.freedesktop.NetworkManager";
inline constexpr char kNetworkManagerPath[] = "/org/freedesktop/NetworkManager";
inline constexpr char kNetworkManagerInterface[] = "org.freedesktop.NetworkManager";
inline constexpr char kNetworkManagerDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
inline constexpr char kNetworkManagerActiveInterface[] = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr char kNetworkManagerSettingsConnectionInterface[] = "org.freedesktop.NetworkManager.Settings.Connection";
// NMConnectivityState: the host reaches the internet.
inline constexpr std::uint32_t kNetworkManagerConnectivityFull = 4;
// More devices than any system has: a device beyond it is not followed.
inline constexpr std::size_t kMaxNetworkManagerDevices = 4096;

// What NetworkManager says of one device.
struct TNetworkDevice {
    std::string Interface;    // the device's own interface name
    std::string IpInterface;  // the interface its IP traffic goes through (a modem's ppp0), may be empty
    std::uint32_t Ip4Connectivity = 0;
    std::uint32_t Ip6Connectivity = 0;
    bool Read = false;  // its properties arrived
};

class TNetworkManagerWatch {
public:
    // Follows NetworkManager on `systemBus`; `changed` is called (on the main context) whenever
    // Ready or Links may have changed.
    TNetworkManagerWatch(GDBusConnection* systemBus, std::function<void()> changed);
    ~TNetworkManagerWatch() noexcept;
    TNetworkManagerWatch(const TNetworkManagerWatch&) = delete;
    TNetworkManagerWatch& operator=(const TNetworkManagerWatch&) = delete;

    // NetworkManager owns its name, and its device list and every device's properties were read.
    bool Ready() const;
    // Interface name -> the families that reach the internet through it (devices with full
    // connectivity; a device counts for its interface and its IP interface).
    std::map<std::string, TLinkInternet> Links() const;
    // Device path -> device, as last read.
    const std::map<std::string, TNetworkDevice>& Devices() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};

// A connection of our own to the system bus (its closing must not end the program, as the shared
// one's would); null when there is none.
glib::TConnection ConnectToSystemBus();

// Whether the text is a UUID in its usual form: 36 characters, hexadecimal digits in groups of
// 8-4-4-4-12 joined by '-'. Nothing else may stand where a program expects one.
bool IsUuidText(std::string_view text);

// The UUID of the connection NetworkManager has on the interface `interfaceName`: the one active on
// its device, else the first of those it could activate there. Empty when NetworkManager does not
// answer a call within `timeoutMs`, knows no device of that name, has no connection for it, or
// answers anything but a UUID of the expected type. Blocks for at most four calls.
std::string ConnectionUuidOf(GDBusConnection* systemBus, std::string_view interfaceName, int timeoutMs);

}  // namespace pv::linuxnet
