#include "platform/win32/common_controls.h"

#include "platform/win32/system_dll.h"

namespace pv::win32::comctl {

namespace {

// A function of the library, looked up once.
template <class F>
F Fn(const char* name) noexcept {
    return GetProc<F>(Module(), name);
}

}  // namespace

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
