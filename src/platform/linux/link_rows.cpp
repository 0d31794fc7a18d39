/*
 * Turns one kernel link record, plus its cached details, into a row shaped like an IP Helper row,
 * mapping ARPHRD types, operational states and carrier to the IP Helper codes. FillRow leaves the
 * key unset. BuildKeys then derives every key from the whole table, so that two links sharing a
 * permanent address still get distinct keys. The caller runs FillRow for each link and stores the
 * matching BuildKeys entry.
 */
#include "platform/linux/link_rows.h"

#include <linux/if.h>
#include <linux/if_arp.h>

#include <algorithm>

#include "platform/linux/link_key.h"
#include "platform/utf.h"

namespace pv::linuxnet {

namespace {

// Clears the field, then copies at most size-1 UTF-16 units, so the text is always
// zero-terminated. Longer names are cut short.
void SetText(std::array<char16_t, kIfStringChars>& field, std::string_view utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    field.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin());
}

}  // namespace

// The wireless flag matters only for the Ethernet hardware type, because Wi-Fi links report
// ARPHRD_ETHER.
std::uint32_t InterfaceTypeOf(std::uint16_t hardwareType, bool wireless) {
    switch (hardwareType) {
    case ARPHRD_ETHER:
        return wireless ? kIfTypeIeee80211 : kIfTypeEthernet;
    case ARPHRD_LOOPBACK:
        return kIfTypeSoftwareLoopback;
    case ARPHRD_PPP:
        return kIfTypePpp;
    case ARPHRD_IEEE1394:
        return kIfTypeIeee1394;
    case ARPHRD_INFINIBAND:
        return kIfTypeInfiniband;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:  // tun, WireGuard: IP packets without a link layer
        return kIfTypeTunnel;
    default:
        return kIfTypeOther;
    }
}

std::uint32_t OperStatusOf(const TLinkRecord& link) {
    switch (link.OperState) {
    case IF_OPER_UP:
        return kIfOperStatusUp;
    case IF_OPER_DOWN:
        return kIfOperStatusDown;
    case IF_OPER_LOWERLAYERDOWN:
        return kIfOperStatusLowerLayerDown;
    case IF_OPER_TESTING:
        return kIfOperStatusTesting;
    case IF_OPER_DORMANT:
        return kIfOperStatusDormant;
    case IF_OPER_NOTPRESENT:
        return kIfOperStatusNotPresent;
    default:
        // Many virtual devices (loopback, tun) never report a state: up when their lower layer is.
        return (link.Flags & IFF_UP) != 0 && (link.Flags & IFF_LOWER_UP) != 0 ? kIfOperStatusUp : kIfOperStatusUnknown;
    }
}

std::uint32_t MediaConnectStateOf(const TLinkRecord& link) {
    // Every link of a dump exists: its media state is known. Switched off, it has no connection.
    if ((link.Flags & IFF_UP) == 0) return kMediaConnectStateDisconnected;
    // When the dump carries no carrier attribute, IFF_LOWER_UP stands in for it.
    const bool carrier = link.Carrier.value_or((link.Flags & IFF_LOWER_UP) != 0);
    return carrier ? kMediaConnectStateConnected : kMediaConnectStateDisconnected;
}

// The kernel's attribute wins over ethtool's. An all-zero or all-ones address from either source
// counts as absent.
std::vector<std::uint8_t> KeyAddressOf(const TLinkRecord& link, const TLinkDetails& details) {
    if (IsRealHardwareAddress(link.PermanentAddress)) return link.PermanentAddress;
    if (IsRealHardwareAddress(details.EthtoolPermanentAddress)) return details.EthtoolPermanentAddress;
    return {};
}

std::string DescriptionOf(const TLinkRecord& link, const TLinkDetails& details) {
    // The first non-empty text wins, in this order: alias, model, driver, kind. With all four
    // empty the description is empty.
    for (const std::string* text : {&link.Alias, &details.Model, &details.Driver, &link.Kind})
        if (!text->empty()) return *text;
    return {};
}

void FillRow(const TLinkRecord& link, const TLinkDetails& details, std::uint64_t speedMbps, TMibIfRow2& row) {
    // Resetting first keeps values from an earlier read out of the reused row. It also leaves the
    // key zeroed for the caller to set.
    row = TMibIfRow2{};
    SetText(row.Alias, link.Name);
    SetText(row.Description, DescriptionOf(link, details));
    row.Type = InterfaceTypeOf(link.HardwareType, details.Wireless);
    row.InterfaceAndOperStatusFlags = details.Hardware ? kIfFlagHardwareInterface : 0;
    row.OperStatus = OperStatusOf(link);
    row.MediaConnectState = MediaConnectStateOf(link);
    // Converts Mbps to bit/s, so 1000 Mbps becomes 1,000,000,000. A value whose product would
    // exceed 64 bits yields 0 rather than a wrapped speed.
    row.ReceiveLinkSpeed = speedMbps <= UINT64_MAX / kBitsPerMegabit ? speedMbps * kBitsPerMegabit : 0;
    if (link.Stats) {
        // Totals only: the per-kind counters stay 0, as on a platform that keeps none.
        row.InOctets = link.Stats->RxBytes;
        row.OutOctets = link.Stats->TxBytes;
    }
}

// Keys depend on link order. For example, if eth0 and a bond both carry address A, the earlier
// link gets the address-only key. The later one gets the address-and-name key, so renaming it
// changes its key.
std::vector<TGuid> BuildKeys(const std::vector<TLinkRecord>& links, const std::vector<TLinkDetails>& details) {
    std::vector<TGuid> keys;
    keys.reserve(links.size());
    std::vector<std::vector<std::uint8_t>> addresses;  // sorted, the addresses keyed so far
    for (std::size_t i = 0; i < links.size(); ++i) {
        // Stands in for the details of links past the end of `details`, which then key by kernel
        // address or by name.
        static const TLinkDetails kNone;
        std::vector<std::uint8_t> address = KeyAddressOf(links[i], i < details.size() ? details[i] : kNone);
        if (address.empty()) {
            keys.push_back(KeyFromName(links[i].Name));
            continue;
        }
        // `addresses` stays sorted, so lower_bound both finds a duplicate and gives the insertion
        // point that keeps the order.
        const auto at = std::lower_bound(addresses.begin(), addresses.end(), address);
        if (at != addresses.end() && *at == address) {
            keys.push_back(KeyFromHardwareAddressAndName(address, links[i].Name));
        } else {
            keys.push_back(KeyFromHardwareAddress(address));
            addresses.insert(at, std::move(address));
        }
    }
    return keys;
}

}  // namespace pv::linuxnet
