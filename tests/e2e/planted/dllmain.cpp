// A stand-in DLL that a test plants beside the program under a system DLL's name. When it is
// loaded it leaves a marker file beside itself.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH];
        const DWORD n = ::GetModuleFileNameW(instance, path, MAX_PATH);
        std::wstring marker(path, n);
        marker = marker.substr(0, marker.find_last_of(L"\\/") + 1) + L"planted-dll-loaded.txt";
        HANDLE f = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) ::CloseHandle(f);
    }
    return TRUE;
}
