#pragma once
// Link records to rows of the program's interface table, filled as the Windows IP Helper fills
// them: the fields the program reads, and no per-kind octet counters (the kernel keeps none), so
// that the program counts the totals.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/if_table.h"
#include "platform/linux/link_dump.h"

namespace pv::linuxnet {

// The interface types of the IP Helper's rows (IANA ifType) that Linux links map to.
inline constexpr std::uint32_t kIfTypeOther = 1;
inline constexpr std::uint32_t kIfTypeEthernet = 6;
inline constexpr std::uint32_t kIfTypePpp = 23;
inline constexpr std::uint32_t kIfTypeIeee80211 = 71;
inline constexpr std::uint32_t kIfTypeTunnel = 131;
inline constexpr std::uint32_t kIfTypeIeee1394 = 144;
inline constexpr std::uint32_t kIfTypeInfiniband = 199;

// The IP Helper's operational states (IF_OPER_STATUS) and media states.
inline constexpr std::uint32_t kIfOperStatusDown = 2;
inline constexpr std::uint32_t kIfOperStatusTesting = 3;
inline constexpr std::uint32_t kIfOperStatusUnknown = 4;
inline constexpr std::uint32_t kIfOperStatusDormant = 5;
inline constexpr std::uint32_t kIfOperStatusNotPresent = 6;
inline constexpr std::uint32_t kIfOperStatusLowerLayerDown = 7;
inline constexpr std::uint32_t kMediaConnectStateConnected = 1;
inline constexpr std::uint32_t kMediaConnectStateDisconnected = 2;

inline constexpr std::uint64_t kBitsPerMegabit = 1000000;

// What sysfs, udev and ethtool say of one interface, apart from its speed: fixed for as long as
// the interface keeps its index and name.
struct TLinkDetails {
    bool Hardware = false;
    bool Wireless = false;
    std::string Model;   // udev's hardware database
    std::string Driver;  // the device's driver
    std::vector<std::uint8_t> EthtoolPermanentAddress;
};

std::uint32_t InterfaceTypeOf(std::uint16_t hardwareType, bool wireless);
std::uint32_t OperStatusOf(const TLinkRecord& link);
std::uint32_t MediaConnectStateOf(const TLinkRecord& link);
// The permanent address that keys the interface: the kernel's attribute, else ethtool's; empty
// when neither is a real address.
std::vector<std::uint8_t> KeyAddressOf(const TLinkRecord& link, const TLinkDetails& details);
// The description: the alias the user gave, else the model, else the driver, else the kind of
// virtual device.
std::string DescriptionOf(const TLinkRecord& link, const TLinkDetails& details);

// Fills every field of `row` but the key, which depends on the whole table (BuildKeys).
void FillRow(const TLinkRecord& link, const TLinkDetails& details, std::uint64_t speedMbps, TMibIfRow2& row);

// The keys of a table's links, one per link in order, all distinct: from each link's permanent
// address, else from its name; a link whose address an earlier link of the table has is keyed by
// its address and its name.
std::vector<TGuid> BuildKeys(const std::vector<TLinkRecord>& links, const std::vector<TLinkDetails>& details);

}  // namespace pv::linuxnet
