#pragma once
// The machine's interface table read straight from the IP Helper, to compare the program's reading
// with. Bound at run time from the system folder: the test program imports no iphlpapi.dll, so that
// a test can see where the program's own binding loads it from.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

namespace pv::test {

class IfTable {
public:
    IfTable() : module_(::LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        if (module_ == nullptr) return;
        const auto get = reinterpret_cast<GetFn>(reinterpret_cast<void*>(::GetProcAddress(module_, "GetIfTable2")));
        free_ = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(module_, "FreeMibTable")));
        if (get == nullptr || free_ == nullptr || get(&table_) != NO_ERROR) table_ = nullptr;
    }
    ~IfTable() {
        if (table_ != nullptr) free_(table_);
        if (module_ != nullptr) ::FreeLibrary(module_);
    }
    IfTable(const IfTable&) = delete;
    IfTable& operator=(const IfTable&) = delete;

    // False when the table could not be read.
    explicit operator bool() const { return table_ != nullptr; }
    const MIB_IF_TABLE2* operator->() const { return table_; }

private:
    using GetFn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
    using FreeFn = VOID(WINAPI*)(PVOID);

    HMODULE module_;
    FreeFn free_ = nullptr;
    PMIB_IF_TABLE2 table_ = nullptr;
};

}  // namespace pv::test
