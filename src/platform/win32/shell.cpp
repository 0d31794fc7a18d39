// Shell requests on Windows: ShellExecuteW, and the system folder from GetSystemDirectoryW.
#include "platform/shell.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

const wchar_t* OrNull(const std::u16string& s) { return s.empty() ? nullptr : W(s); }

class Win32Shell : public IShell {
public:
    void Execute(const TShellRequest& r) override {
        ::ShellExecuteW(reinterpret_cast<HWND>(r.Owner), OrNull(r.Verb), W(r.File), OrNull(r.Parameters),
                        OrNull(r.Directory), r.Show);
    }

    std::u16string SystemFolder() override {
        wchar_t buf[MAX_PATH];
        const UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return {};
        return U(buf, n);
    }
};

}  // namespace
}  // namespace win32

template <> IShell& DefaultService<IShell>() {
    static win32::Win32Shell s;
    return s;
}

}  // namespace pv
