#pragma once
// The interface table: one row per network interface (the fields the program reads of the
// platform's MIB_IF_ROW2), the program's copy of a whole table, the process-wide snapshot that
// the timer thread writes and the sampling pass reads, and the binding of the IP Helper.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pv {

struct TGuid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};
    friend bool operator==(const TGuid&, const TGuid&) = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits (the registry form).
std::u16string GuidToString(const TGuid& guid);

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

// Text of a fixed NUL-terminated field, up to its first NUL.
std::u16string IfString(const std::array<char16_t, kIfStringChars>& field);
void SetIfString(std::array<char16_t, kIfStringChars>& field, std::u16string_view text);

struct TOwnIfTable2 {
    std::uint32_t NumEntries = 0;
    std::vector<TMibIfRow2> Table;  // Table.size() == NumEntries
};

// The process-wide snapshot. The timer thread fills a copy of its own and swaps it in; the
// sampling pass reads it; the two never touch it at once (see TSnapshotPass in timing/u_timer.h).
TOwnIfTable2& Snapshot();

// An IP Helper table as the platform returned it, released only through FreeMibTable.
struct RawIfTable;

// Binding of GetIfTable2 and FreeMibTable, process-wide.
void BindIpHelper();
void UnbindIpHelper();
bool GetIfTable2Bound();
bool FreeMibTableBound();
// GetIfTable2 through the bound entry point; 0 (NO_ERROR) on success.
std::uint32_t CallGetIfTable2(RawIfTable*& table);
void CallFreeMibTable(RawIfTable* table);

// One table read through GetIfTable2, given back through FreeMibTable when the reader ends, on
// every exit path (a copy that throws included).
class TIfTableRead {
public:
    TIfTableRead() = default;
    ~TIfTableRead() noexcept { CallFreeMibTable(table_); }
    TIfTableRead(const TIfTableRead&) = delete;
    TIfTableRead& operator=(const TIfTableRead&) = delete;

    // 0 (NO_ERROR) when the table was read. A table read before is given back first.
    std::uint32_t Read() {
        CallFreeMibTable(table_);
        return CallGetIfTable2(table_);
    }
    const RawIfTable* Table() const { return table_; }

private:
    RawIfTable* table_ = nullptr;
};

// Copies a platform table into a copy of ours: row count, then every row, in platform order.
void SnapshotTable(const RawIfTable* table, TOwnIfTable2& snapshot);

}  // namespace pv
