#pragma once
// What the kernel's link messages do not say about an interface, read from sysfs, udev's database
// and ethtool: hardware or virtual, the model, the driver, the link speed, the permanent address.
// Behind an interface so that the table can be built from a fake folder in tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv::linuxnet {

class ILinkFacts {
public:
    virtual ~ILinkFacts() = default;
    // The interface sits on a device of a bus (/sys/class/net/NAME/device exists).
    virtual bool HasDevice(std::string_view name) = 0;
    // The interface is a Wi-Fi interface (/sys/class/net/NAME/wireless or phy80211 exists).
    virtual bool IsWireless(std::string_view name) = 0;
    // The link speed in Mb/s; 0 when unknown (no link, a virtual device, a failing read).
    virtual std::uint64_t SpeedMbps(std::string_view name) = 0;
    // udev's hardware database's model name (ID_MODEL_FROM_DATABASE); empty when udev has none.
    virtual std::string HardwareModel(std::int32_t index) = 0;
    // The name of the device's driver; empty for a virtual interface.
    virtual std::string DriverName(std::string_view name) = 0;
    // The permanent hardware address as ethtool gives it (all zero for a device without one);
    // empty when ethtool answers nothing.
    virtual std::vector<std::uint8_t> PermanentAddress(std::string_view name) = 0;
};

// Reads sysfs and udev's database under a root folder ("/" on a running system, a fake tree in
// tests). It knows no permanent address: that needs the kernel (see TSystemLinkFacts).
class TFileLinkFacts : public ILinkFacts {
public:
    explicit TFileLinkFacts(std::string root = "/");

    bool HasDevice(std::string_view name) override;
    bool IsWireless(std::string_view name) override;
    std::uint64_t SpeedMbps(std::string_view name) override;
    std::string HardwareModel(std::int32_t index) override;
    std::string DriverName(std::string_view name) override;
    std::vector<std::uint8_t> PermanentAddress(std::string_view name) override;

private:
    std::string NetPath(std::string_view name, std::string_view leaf) const;

    std::string Root_;
};

// The running system: the files under "/", and the permanent address from ethtool.
class TSystemLinkFacts : public TFileLinkFacts {
public:
    TSystemLinkFacts() : TFileLinkFacts("/") {}
    std::vector<std::uint8_t> PermanentAddress(std::string_view name) override;
};

// The value of `key` among the "E:KEY=VALUE" lines of a udev database entry; empty when absent.
std::string UdevProperty(std::string_view entry, std::string_view key);
// A sysfs speed file's text as Mb/s: a positive decimal number and an optional line end; else 0.
std::uint64_t ParseSpeedMbps(std::string_view text);

}  // namespace pv::linuxnet
