/*
 * Binds CoInitializeEx, CoUninitialize and CoCreateInstance from ole32 on first use and forwards
 * to them; the two that return a result give HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when their
 * function is missing. A per-thread flag records whether ComCreateInstance itself entered a
 * single-threaded apartment after CO_E_NOTINITIALIZED, so that it enters at most one at a time and
 * LeaveEnteredApartment undoes only that entry.
 */
#include "platform/win32/com.h"

#include "platform/win32/system_dll.h"

namespace pv::win32 {

namespace {

using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
using CoUninitializeFn = void(WINAPI*)();
using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);

struct Ole32 {
    CoInitializeExFn Initialize = nullptr;
    CoUninitializeFn Uninitialize = nullptr;
    CoCreateInstanceFn CreateInstance = nullptr;
};

const Ole32& Bound() noexcept {
    // A function-local static set up by a lambda: the lookup runs once, on the first call from any
    // thread, and later calls reuse the three pointers, any of which may be null.
    static const Ole32 ole32 = [] {
        Ole32 f;
        HMODULE module = LoadSystemLibrary(L"ole32.dll");  // kept for the life of the process
        f.Initialize = GetProc<CoInitializeExFn>(module, "CoInitializeEx");
        f.Uninitialize = GetProc<CoUninitializeFn>(module, "CoUninitialize");
        f.CreateInstance = GetProc<CoCreateInstanceFn>(module, "CoCreateInstance");
        return f;
    }();
    return ole32;
}

thread_local bool enteredApartment = false;

}  // namespace

HRESULT ComInitialize(DWORD model) noexcept {
    const Ole32& ole32 = Bound();
    return ole32.Initialize != nullptr ? ole32.Initialize(nullptr, model) : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

void ComUninitialize() noexcept {
    if (const Ole32& ole32 = Bound(); ole32.Uninitialize != nullptr) ole32.Uninitialize();
}

HRESULT ComCreateInstance(REFCLSID clsid, DWORD context, REFIID iid, void** object) noexcept {
    const Ole32& ole32 = Bound();
    if (ole32.CreateInstance == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    HRESULT hr = ole32.CreateInstance(clsid, nullptr, context, iid, object);
    // Windows answers from the process's implicit multithreaded apartment where another thread made
    // one; otherwise a thread without an apartment gets this, and enters one.
    if (hr == CO_E_NOTINITIALIZED && !enteredApartment && SUCCEEDED(ComInitialize(COINIT_APARTMENTTHREADED))) {
        enteredApartment = true;
        hr = ole32.CreateInstance(clsid, nullptr, context, iid, object);
    }
    return hr;
}

void LeaveEnteredApartment() noexcept {
    if (!enteredApartment) return;
    // Cleared before uninitialising, so a repeated call does nothing.
    enteredApartment = false;
    ComUninitialize();
}

}  // namespace pv::win32
