/*
 * Answers the link facts from files under a root folder. Every name passes IsValidInterfaceName
 * before it becomes part of a path. Small files are read whole and parsed by UdevProperty and
 * ParseSpeedMbps. TSystemLinkFacts adds the permanent address through an ethtool request on a
 * short-lived datagram socket.
 */
#include "platform/linux/link_facts.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/linux/link_dump.h"

namespace pv::linuxnet {

namespace {

namespace fs = std::filesystem;

// udev entries and sysfs values are small; a larger file is not what we look for.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::string_view kModelKey = "ID_MODEL_FROM_DATABASE";
constexpr std::size_t kMaxHardwareAddressBytes = 32;  // MAX_ADDR_LEN

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Reads at most 64 KiB in one call and keeps only the bytes actually read. A file that cannot
    // be opened gives an empty string, which the parsers treat as absent.
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

std::string UdevProperty(std::string_view entry, std::string_view key) {
    while (!entry.empty()) {
        const std::size_t end = entry.find('\n');
        const std::string_view line = entry.substr(0, end);
        entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
        // Requires more than "E:", the key and "=", so an empty value never matches. With the
        // 22-byte model key, a line needs at least 26 bytes. The first matching line wins.
        if (line.size() > key.size() + 3 && line.substr(0, 2) == "E:" && line.substr(2, key.size()) == key &&
            line[2 + key.size()] == '=')
            return std::string(line.substr(3 + key.size()));
    }
    return {};
}

std::uint64_t ParseSpeedMbps(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // For example, "1000\n" loses its line end and gives 1000, while "-1\n" stops at '-' and
    // returns 0.
    if (text.empty() || text.size() > 12) return 0;  // up to 10^12 Mb/s: far beyond any link, no overflow
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;  // "-1", garbage
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

TFileLinkFacts::TFileLinkFacts(std::string root) : Root_(std::move(root)) {
    if (Root_.empty() || Root_.back() != '/') Root_ += '/';
}

std::string TFileLinkFacts::NetPath(std::string_view name, std::string_view leaf) const {
    std::string path = Root_ + "sys/class/net/";
    path += name;
    path += '/';
    path += leaf;
    return path;
}

bool TFileLinkFacts::HasDevice(std::string_view name) {
    return IsValidInterfaceName(name) && Exists(NetPath(name, "device"));
}

bool TFileLinkFacts::IsWireless(std::string_view name) {
    return IsValidInterfaceName(name) && (Exists(NetPath(name, "wireless")) || Exists(NetPath(name, "phy80211")));
}

std::uint64_t TFileLinkFacts::SpeedMbps(std::string_view name) {
    if (!IsValidInterfaceName(name)) return 0;
    return ParseSpeedMbps(ReadSmallFile(NetPath(name, "speed")));
}

std::string TFileLinkFacts::HardwareModel(std::int32_t index) {
    // udev's entry is named by the interface index, so index 3 reads run/udev/data/n3 under the
    // root.
    if (index <= 0) return {};
    return UdevProperty(ReadSmallFile(Root_ + "run/udev/data/n" + std::to_string(index)), kModelKey);
}

std::string TFileLinkFacts::DriverName(std::string_view name) {
    if (!IsValidInterfaceName(name)) return {};
    std::error_code ec;
    const fs::path target = fs::read_symlink(NetPath(name, "device/driver"), ec);
    if (ec) return {};
    // The driver link's last component is the driver name. Without device/driver, as for a virtual
    // interface, read_symlink fails and the name is empty.
    return target.filename().string();
}

std::vector<std::uint8_t> TFileLinkFacts::PermanentAddress(std::string_view) { return {}; }

std::vector<std::uint8_t> TSystemLinkFacts::PermanentAddress(std::string_view name) {
    if (!IsValidInterfaceName(name)) return {};
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    // The request's header, then room for the address the kernel writes behind it.
    alignas(ethtool_perm_addr) std::uint8_t buffer[sizeof(ethtool_perm_addr) + kMaxHardwareAddressBytes] = {};
    ethtool_perm_addr request{};
    request.cmd = ETHTOOL_GPERMADDR;
    request.size = kMaxHardwareAddressBytes;
    std::memcpy(buffer, &request, sizeof request);
    ifreq ifr{};
    // The name has at most 15 bytes, so the zeroed ifreq keeps it NUL-terminated within IFNAMSIZ.
    std::memcpy(ifr.ifr_name, name.data(), name.size());
    ifr.ifr_data = reinterpret_cast<char*>(buffer);
    const int rc = ::ioctl(fd, SIOCETHTOOL, &ifr);
    ::close(fd);
    // The kernel rewrites the header's size with the address length, so the header is copied back
    // out of the buffer before that size is used. A size over 32 would reach past the buffer and
    // gives an empty result.
    std::memcpy(&request, buffer, sizeof request);
    if (rc != 0 || request.size > kMaxHardwareAddressBytes) return {};
    const std::uint8_t* address = buffer + sizeof(ethtool_perm_addr);
    return {address, address + request.size};
}

}  // namespace pv::linuxnet
