#include "platform/win32/common_controls.h"

#include <shlwapi.h>

#include <cwchar>
#include <string_view>
#include <vector>

#include "platform/win32/system_dll.h"

namespace pv::win32::comctl {

namespace {

// A function of the library, looked up once.
template <class F>
F Fn(const char* name) noexcept {
    return GetProc<F>(Module(), name);
}

std::uint32_t AskedVersion(HMODULE module) noexcept {
    using DllGetVersionFn = HRESULT(WINAPI*)(DLLVERSIONINFO*);
    auto getVersion = GetProc<DllGetVersionFn>(module, "DllGetVersion");
    if (getVersion == nullptr) return 0;
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(getVersion(&info))) return 0;
    return (info.dwMajorVersion << 16) + (info.dwMinorVersion & 0xFFFF);
}

// "major.minor" after version= in an assembly identity (name,type="win32",version="6.0.0.0",...).
std::uint32_t IdentityVersion(std::wstring_view identity) noexcept {
    const std::size_t at = identity.find(L"version=");
    if (at == std::wstring_view::npos) return 0;
    std::size_t i = at + 8;
    if (i < identity.size() && (identity[i] == L'"' || identity[i] == L'\'')) ++i;
    std::uint32_t parts[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::size_t start = i;
        while (i < identity.size() && identity[i] >= L'0' && identity[i] <= L'9' && parts[k] < 0xFFFF)
            parts[k] = parts[k] * 10 + static_cast<std::uint32_t>(identity[i++] - L'0');
        if (i == start) return 0;
        if (k == 0 && (i >= identity.size() || identity[i++] != L'.')) return 0;
    }
    return (parts[0] << 16) + parts[1];
}

// The version of the side-by-side assembly the active activation context sends the name to, 0
// when it sends it nowhere.
std::uint32_t RedirectedVersion() noexcept {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    if (!::FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
                                    ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &data))
        return 0;
    std::uint32_t version = 0;
    DWORD index = data.ulAssemblyRosterIndex;
    SIZE_T needed = 0;
    ::QueryActCtxW(0, data.hActCtx, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0, &needed);
    if (needed >= sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) {
        std::vector<BYTE> buffer(needed);
        if (::QueryActCtxW(0, data.hActCtx, &index, AssemblyDetailedInformationInActivationContext, buffer.data(),
                           needed, &needed)) {
            const auto* info = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
            if (info->lpAssemblyEncodedAssemblyIdentity != nullptr)
                version = IdentityVersion(std::wstring_view(info->lpAssemblyEncodedAssemblyIdentity,
                                                            info->ulEncodedAssemblyIdentityLength / sizeof(wchar_t)));
        }
    }
    if (data.hActCtx != nullptr) ::ReleaseActCtx(data.hActCtx);
    return version;
}

}  // namespace

std::uint32_t Version() noexcept {
    // The activation context answers without loading the library, and first: Wine's comctl32
    // answers 5.81 to DllGetVersion whichever assembly the manifest activated (on Windows the two
    // agree), and taken at its word there the tray would get colour-and-mask icons, whose masks
    // Wine's shell hands its tray cut short when their width is no multiple of 16.
    if (const std::uint32_t redirected = RedirectedVersion(); redirected != 0) return redirected;
    // By name, as Module() loads it.
    if (HMODULE loaded = ::GetModuleHandleW(L"comctl32.dll"); loaded != nullptr) return AskedVersion(loaded);
    return AskedVersion(Module());
}

HMODULE Module() noexcept {
    // By name, not by path: the activation context of the manifest redirects the name to version 6
    // (a path would bypass it). The process searches only System32 for a name (see
    // RestrictDllSearchToSystem32), as the import table did before.
    static const HMODULE module = ::LoadLibraryW(L"comctl32.dll");  // kept for the life of the process
    return module;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) noexcept {
    static const auto fn = Fn<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>("InitCommonControlsEx");
    return fn != nullptr ? fn(icc) : FALSE;
}

BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) noexcept {
    static const auto fn = Fn<BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR)>("SetWindowSubclass");
    return fn != nullptr ? fn(hwnd, proc, id, data) : FALSE;
}

BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) noexcept {
    static const auto fn = Fn<BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR)>("RemoveWindowSubclass");
    return fn != nullptr ? fn(hwnd, proc, id) : FALSE;
}

LRESULT DefSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    static const auto fn = Fn<LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM)>("DefSubclassProc");
    return fn != nullptr ? fn(hwnd, message, wParam, lParam) : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) noexcept {
    static const auto fn = Fn<HIMAGELIST(WINAPI*)(int, int, UINT, int, int)>("ImageList_Create");
    return fn != nullptr ? fn(cx, cy, flags, initial, grow) : nullptr;
}

BOOL ImageList_Destroy(HIMAGELIST list) noexcept {
    static const auto fn = Fn<BOOL(WINAPI*)(HIMAGELIST)>("ImageList_Destroy");
    return fn != nullptr ? fn(list) : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST list) noexcept {
    static const auto fn = Fn<int(WINAPI*)(HIMAGELIST)>("ImageList_GetImageCount");
    return fn != nullptr ? fn(list) : 0;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) noexcept {
    static const auto fn = Fn<int(WINAPI*)(HIMAGELIST, int, HICON)>("ImageList_ReplaceIcon");
    return fn != nullptr ? fn(list, index, icon) : -1;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags) noexcept {
    static const auto fn = Fn<HICON(WINAPI*)(HIMAGELIST, int, UINT)>("ImageList_GetIcon");
    return fn != nullptr ? fn(list, index, flags) : nullptr;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) noexcept {
    static const auto fn = Fn<BOOL(WINAPI*)(HIMAGELIST, int, HDC, int, int, UINT)>("ImageList_Draw");
    return fn != nullptr ? fn(list, index, dc, x, y, style) : FALSE;
}

}  // namespace pv::win32::comctl
