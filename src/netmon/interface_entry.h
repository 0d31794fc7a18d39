#pragma once
// One record of the interface list: a monitored network interface, or the entry that stands for
// all interfaces together.
#include <cstdint>
#include <string>

namespace pv {

inline constexpr char16_t kAllIntfsKey[] = u"{PULSIVO-ALL}";
inline constexpr char16_t kAllDefaultIconSet[] = u"Default1";
inline constexpr char16_t kIntfDefaultIconSet[] = u"Default2";

inline constexpr std::int32_t kLinkUp = 1;
inline constexpr std::int32_t kLinkDown = 2;

// One monitored interface, or the all-interfaces entry.
struct TInterfaceEntry {
    std::u16string Key;  // upper-case GUID text in braces, or kAllIntfsKey; never changed
    std::u16string Alias;
    std::u16string Description;
    bool OwnIcon = false;
    bool FallbackIcon = false;  // run-time state of the all-interfaces entry; never stored
    std::u16string IconSet;
    std::uint64_t RecvUnicast = 0;
    std::uint64_t SentUnicast = 0;
    std::uint64_t RecvTotal = 0;
    std::uint64_t SentTotal = 0;
    bool Received = false;
    bool Sent = false;
    std::int32_t LinkState = 0;  // kLinkUp, kLinkDown; 0 before the first pass
    std::uint64_t LinkSpeed = 0;
    bool Internet = false;
    bool InetIcon = false;
    bool Present = false;  // work mark of one refresh
    // Bytes per second of RecvUnicast and SentUnicast between the last two table reads (0 when
    // they could not be measured); for the all-interfaces entry, the sums over the interfaces.
    std::uint64_t RecvRate = 0;
    std::uint64_t SentRate = 0;
    // Work marks of the sampling pass: the last pass that measured the entry, and the last one in
    // which two rows of the table held its key.
    std::uint64_t MeasuredPass = 0;
    std::uint64_t RepeatedPass = 0;
};

}  // namespace pv
