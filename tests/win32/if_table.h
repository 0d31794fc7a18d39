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
    IfTable() : Module_(::LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        if (Module_ == nullptr) return;
        const auto get = reinterpret_cast<GetFn>(reinterpret_cast<void*>(::GetProcAddress(Module_, "GetIfTable2")));
        Free_ = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(Module_, "FreeMibTable")));
        if (get == nullptr || Free_ == nullptr || get(&Table_) != NO_ERROR) Table_ = nullptr;
    }
    ~IfTable() {
        if (Table_ != nullptr) Free_(Table_);
        if (Module_ != nullptr) ::FreeLibrary(Module_);
    }
    IfTable(const IfTable&) = delete;
    IfTable& operator=(const IfTable&) = delete;

    // False when the table could not be read.
    explicit operator bool() const { return Table_ != nullptr; }
    const MIB_IF_TABLE2* operator->() const { return Table_; }

private:
    using GetFn = DWORD(WINAPI*)(PMIB_IF_TABLE2*);
    using FreeFn = VOID(WINAPI*)(PVOID);

    HMODULE Module_;
    FreeFn Free_ = nullptr;
    PMIB_IF_TABLE2 Table_ = nullptr;
};

}  // namespace pv::test
