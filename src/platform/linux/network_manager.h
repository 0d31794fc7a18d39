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

#include "platform/linux/route_dump.h"

namespace pv::linuxnet {

inline constexpr char kNetworkManagerName[] = "org.freedesktop.NetworkManager";
inline constexpr char kNetworkManagerPath[] = "/org/freedesktop/NetworkManager";
inline constexpr char kNetworkManagerInterface[] = "org.freedesktop.NetworkManager";
inline constexpr char kNetworkManagerDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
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

}  // namespace pv::linuxnet
