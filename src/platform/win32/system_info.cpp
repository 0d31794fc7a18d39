#include <windows.h>

#include "platform/system_info.h"

namespace pv {
namespace win32 {

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

class Win32SystemInfo : public ISystemInfo {
public:
    std::uint32_t OsMajorVersion() const override {
        // GetVersionExW answers as the manifest's supportedOS entries allow; that is what we want.
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof v;
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
        if (!::GetVersionExW(&v)) return 0;
        return v.dwMajorVersion;
    }
    std::uint32_t NumberOfProcessors() const override {
        SYSTEM_INFO si{};
        ::GetSystemInfo(&si);
        return si.dwNumberOfProcessors;
    }
    void TrimWorkingSet() override {
        ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    }
};

}  // namespace
}  // namespace win32

template <> ISystemInfo& DefaultService<ISystemInfo>() {
    static win32::Win32SystemInfo s;
    return s;
}

}  // namespace pv
