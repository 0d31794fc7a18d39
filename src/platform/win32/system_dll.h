#pragma once
// Loading system DLLs from the system folder only, so that a DLL planted beside the executable is
// never loaded in their place.
#include <windows.h>

namespace pv::win32 {

// Restricts the default DLL search of the process to System32 where the system supports it
// (Windows 8, and Windows 7 with update KB2533623). Call first thing at start-up.
void RestrictDllSearchToSystem32() noexcept;

// Loads a system DLL from System32 (LOAD_LIBRARY_SEARCH_SYSTEM32, or its full path where that flag
// is not supported). nullptr when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name) noexcept;

// A function of a loaded module, as the given function-pointer type (declared WINAPI by the caller).
template <class F>
F GetProc(HMODULE module, const char* name) noexcept {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace pv::win32
