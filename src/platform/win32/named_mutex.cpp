#include <windows.h>

#include "platform/named_mutex.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

class Win32NamedMutex : public INamedMutex {
public:
    MutexHandle Open(const std::u16string& name) override {
        return reinterpret_cast<MutexHandle>(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, W(name)));
    }
    MutexHandle Create(const std::u16string& name) override {
        return reinterpret_cast<MutexHandle>(::CreateMutexW(nullptr, FALSE, W(name)));
    }
    void Close(MutexHandle handle) override {
        if (handle != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
    }
};

}  // namespace
}  // namespace win32

template <> INamedMutex& DefaultService<INamedMutex>() {
    static win32::Win32NamedMutex s;
    return s;
}

}  // namespace pv
