#pragma once
// A row of the interface table for a test adapter that the machine does not have: number n gives
// it a key of its own.
#include <cstdint>
#include <string>

#include "netmon/interface_table.h"

namespace pv::test {

inline TMibIfRow2 AdapterRow(std::uint32_t n, const std::u16string& alias, bool up) {
    TMibIfRow2 row;
    row.InterfaceGuid.Data1 = 0xB0000000u + n;
    row.InterfaceGuid.Data2 = 0x1111;
    row.InterfaceGuid.Data3 = 0x2222;
    row.InterfaceGuid.Data4 = {1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(n)};
    SetIfString(row.Alias, alias);
    SetIfString(row.Description, u"Test adapter");
    row.OperStatus = up ? kIfOperStatusUp : 2;
    return row;
}

}  // namespace pv::test
