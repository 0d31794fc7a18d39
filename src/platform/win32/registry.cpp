// Read-only keys of HKEY_LOCAL_MACHINE: the names of a key's subkeys.
#include <windows.h>

#include "platform/registry.h"
#include "platform/win32/handles.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

constexpr DWORD kMaxKeyNameChars = 255;  // the registry's limit for a key name

class Win32RegistryReader : public IRegistryReader {
public:
    bool SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) override {
        HKEY raw = nullptr;
        // KEY_READ only: a missing key is never created.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(path), 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
        const UniqueRegKey key(raw);
        names.clear();
        wchar_t name[kMaxKeyNameChars + 1];
        for (DWORD index = 0;; ++index) {
            DWORD chars = kMaxKeyNameChars + 1;
            if (::RegEnumKeyExW(key.Get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;  // the end, or an error: what was read stands
            names.push_back(U(name, chars));
        }
        return true;
    }
};

}  // namespace
}  // namespace win32

template <>
IRegistryReader& DefaultService<IRegistryReader>() {
    static win32::Win32RegistryReader service;
    return service;
}

}  // namespace pv
