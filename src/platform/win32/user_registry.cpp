#include <windows.h>

#include "platform/user_registry.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

HKEY Key(RegKeyHandle k) { return reinterpret_cast<HKEY>(k); }

class Win32UserRegistry : public IUserRegistry {
public:
    RegKeyHandle OpenKey(const std::u16string& path, bool create) override {
        HKEY key = nullptr;
        const REGSAM access = KEY_READ | KEY_WRITE;
        const LSTATUS rc = create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, W(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                       access, nullptr, &key, nullptr)
                                  : ::RegOpenKeyExW(HKEY_CURRENT_USER, W(path), 0, access, &key);
        return rc == ERROR_SUCCESS ? reinterpret_cast<RegKeyHandle>(key) : 0;
    }
    void CloseKey(RegKeyHandle key) override {
        if (key != 0) ::RegCloseKey(Key(key));
    }
    bool ValueExists(RegKeyHandle key, const std::u16string& name) override {
        return ::RegQueryValueExW(Key(key), W(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    bool DeleteValue(RegKeyHandle key, const std::u16string& name) override {
        return ::RegDeleteValueW(Key(key), W(name)) == ERROR_SUCCESS;
    }
    bool WriteString(RegKeyHandle key, const std::u16string& name, const std::u16string& value) override {
        const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
        return ::RegSetValueExW(Key(key), W(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(W(value)), bytes) ==
               ERROR_SUCCESS;
    }
};

}  // namespace
}  // namespace win32

template <> IUserRegistry& DefaultService<IUserRegistry>() {
    static win32::Win32UserRegistry s;
    return s;
}

}  // namespace pv
