#pragma once
// COM through ole32 bound from System32 when first needed: the program starts without loading it,
// and the main thread enters its apartment only when it first creates an object.
#include <windows.h>

#include <objbase.h>

namespace pv::win32 {

// CoInitializeEx and CoUninitialize; an error result when ole32 cannot be loaded.
HRESULT ComInitialize(DWORD model) noexcept;
void ComUninitialize() noexcept;

// CoCreateInstance. A thread without an apartment of its own enters a single-threaded one first
// (once); it leaves it with LeaveEnteredApartment. A thread that has one (a ComScope) keeps it.
HRESULT ComCreateInstance(REFCLSID clsid, DWORD context, REFIID iid, void** object) noexcept;
// Leaves the apartment ComCreateInstance entered on this thread, if it did; after every object is
// released.
void LeaveEnteredApartment() noexcept;

// CoInitializeEx for the current thread, released at scope end when it succeeded.
class ComScope {
public:
    explicit ComScope(DWORD model) : Hr_(ComInitialize(model)) {}
    ~ComScope() noexcept {
        if (SUCCEEDED(Hr_)) ComUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Ok() const { return SUCCEEDED(Hr_); }

private:
    HRESULT Hr_;
};

}  // namespace pv::win32
