#pragma once
// The IP Helper's version-2 interface table (GetIfTable2, FreeMibTable), bound at run time.
#include <cstdint>
#include <memory>

#include "platform/if_table.h"
#include "platform/service.h"

namespace pv {

// The entry points of one load of the library; the library is released with the object.
class IIpHelperLibrary {
public:
    virtual ~IIpHelperLibrary() = default;
    virtual bool HasGetIfTable2() const = 0;
    virtual bool HasFreeMibTable() const = 0;
    virtual std::uint32_t GetIfTable2(RawIfTable*& table) = 0;
    virtual void FreeMibTable(RawIfTable* table) = 0;
    // Number of rows of a table, and row i converted to the program's form.
    virtual std::uint32_t RowCount(const RawIfTable* table) = 0;
    virtual void ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row) = 0;
};

class IIpHelper {
public:
    virtual ~IIpHelper() = default;
    // Loads the library from the system folder and looks the two entry points up (either may be
    // missing; a library that cannot be loaded has neither). Never null.
    virtual std::unique_ptr<IIpHelperLibrary> Load() = 0;
};

inline IIpHelper& IpHelper() { return Service<IIpHelper>::Get(); }

}  // namespace pv
