#pragma once
// The interface table as the platform services speak of it: one row per network interface (the
// fields the program reads of the platform's MIB_IF_ROW2), and the adapters' GUIDs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pv {

struct TGuid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};
    friend bool operator==(const TGuid&, const TGuid&) = default;
};

inline constexpr std::size_t kIfStringChars = 257;  // IF_MAX_STRING_SIZE + 1
inline constexpr std::uint32_t kIfTypeSoftwareLoopback = 24;
inline constexpr std::uint32_t kIfOperStatusUp = 1;
inline constexpr std::uint32_t kMediaConnectStateUnknown = 0;
inline constexpr std::uint8_t kIfFlagHardwareInterface = 0x01;
inline constexpr std::uint8_t kIfFlagFilterInterface = 0x02;

struct TMibIfRow2 {
    TGuid InterfaceGuid;
    std::array<char16_t, kIfStringChars> Alias{};        // NUL-terminated
    std::array<char16_t, kIfStringChars> Description{};  // NUL-terminated
    std::uint32_t Type = 0;
    std::uint8_t InterfaceAndOperStatusFlags = 0;  // bit 0 HardwareInterface, bit 1 FilterInterface
    std::uint32_t OperStatus = 0;
    std::uint32_t MediaConnectState = 0;
    std::uint64_t ReceiveLinkSpeed = 0;
    std::uint64_t InOctets = 0;
    std::uint64_t InUcastOctets = 0;
    std::uint64_t InMulticastOctets = 0;
    std::uint64_t InBroadcastOctets = 0;
    std::uint64_t OutOctets = 0;
    std::uint64_t OutUcastOctets = 0;
    std::uint64_t OutMulticastOctets = 0;
    std::uint64_t OutBroadcastOctets = 0;
};

// The GUID's text in the registry's form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::u16string GuidToString(const TGuid& guid);

// An IP Helper table as the platform returned it, released only through FreeMibTable.
struct RawIfTable;

}  // namespace pv
