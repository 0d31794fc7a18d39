// The IP Helper's interface table, bound at run time from iphlpapi.dll in the system folder.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <cstring>
#include <memory>

#include "platform/iphlpapi.h"
#include "platform/win32/system_dll.h"

namespace pv {

// The platform's table, handled only through the pointer GetIfTable2 returned.
struct RawIfTable {
    MIB_IF_TABLE2 table;
};

namespace win32 {
namespace {

using GetIfTable2Fn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
using FreeMibTableFn = VOID(WINAPI*)(PVOID);

static_assert(sizeof(MIB_IF_ROW2) == 1352, "MIB_IF_ROW2 as the IP Helper lays it out");

class Win32IpHelperLibrary : public IIpHelperLibrary {
public:
    Win32IpHelperLibrary()
        : Module_(LoadSystemLibrary(L"iphlpapi.dll")),
          GetIfTable2_(GetProc<GetIfTable2Fn>(Module_, "GetIfTable2")),
          FreeMibTable_(GetProc<FreeMibTableFn>(Module_, "FreeMibTable")) {}
    ~Win32IpHelperLibrary() override {
        if (Module_ != nullptr) ::FreeLibrary(Module_);
    }
    Win32IpHelperLibrary(const Win32IpHelperLibrary&) = delete;
    Win32IpHelperLibrary& operator=(const Win32IpHelperLibrary&) = delete;

    bool HasGetIfTable2() const override { return GetIfTable2_ != nullptr; }
    bool HasFreeMibTable() const override { return FreeMibTable_ != nullptr; }
    std::uint32_t GetIfTable2(RawIfTable*& table) override {
        table = nullptr;
        if (GetIfTable2_ == nullptr) return ERROR_NOT_SUPPORTED;
        PMIB_IF_TABLE2 t = nullptr;
        const DWORD rc = GetIfTable2_(&t);
        if (rc == NO_ERROR) table = reinterpret_cast<RawIfTable*>(t);
        return rc;
    }
    void FreeMibTable(RawIfTable* table) override {
        if (FreeMibTable_ != nullptr && table != nullptr) FreeMibTable_(&table->table);
    }
    std::uint32_t RowCount(const RawIfTable* table) override { return table->table.NumEntries; }
    void ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row) override {
        const MIB_IF_ROW2& r = table->table.Table[index];
        row.InterfaceGuid.Data1 = r.InterfaceGuid.Data1;
        row.InterfaceGuid.Data2 = r.InterfaceGuid.Data2;
        row.InterfaceGuid.Data3 = r.InterfaceGuid.Data3;
        std::memcpy(row.InterfaceGuid.Data4.data(), r.InterfaceGuid.Data4, 8);
        static_assert(sizeof(r.Alias) == sizeof(row.Alias) && sizeof(r.Description) == sizeof(row.Description));
        std::memcpy(row.Alias.data(), r.Alias, sizeof r.Alias);
        std::memcpy(row.Description.data(), r.Description, sizeof r.Description);
        row.Alias.back() = 0;
        row.Description.back() = 0;
        row.Type = r.Type;
        std::memcpy(&row.InterfaceAndOperStatusFlags, &r.InterfaceAndOperStatusFlags, 1);
        row.OperStatus = static_cast<std::uint32_t>(r.OperStatus);
        row.MediaConnectState = static_cast<std::uint32_t>(r.MediaConnectState);
        row.ReceiveLinkSpeed = r.ReceiveLinkSpeed;
        row.InOctets = r.InOctets;
        row.InUcastOctets = r.InUcastOctets;
        row.InMulticastOctets = r.InMulticastOctets;
        row.InBroadcastOctets = r.InBroadcastOctets;
        row.OutOctets = r.OutOctets;
        row.OutUcastOctets = r.OutUcastOctets;
        row.OutMulticastOctets = r.OutMulticastOctets;
        row.OutBroadcastOctets = r.OutBroadcastOctets;
    }

private:
    const HMODULE Module_;
    const GetIfTable2Fn GetIfTable2_;
    const FreeMibTableFn FreeMibTable_;
};

class Win32IpHelper : public IIpHelper {
public:
    std::unique_ptr<IIpHelperLibrary> Load() override { return std::make_unique<Win32IpHelperLibrary>(); }
};

}  // namespace
}  // namespace win32

template <> IIpHelper& DefaultService<IIpHelper>() {
    static win32::Win32IpHelper s;
    return s;
}

}  // namespace pv
