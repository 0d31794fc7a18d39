#pragma once
// The common controls library, loaded when first needed (the settings window's controls, image
// lists): a program that stays in the tray never loads it. The manifest asks for version 6, which the
// process's activation context then gives.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>

namespace pv::win32::comctl {

// The loaded library (nullptr when it cannot be loaded); loads it on the first call.
HMODULE Module() noexcept;

// The version of the library the process uses by name, as (major << 16) + minor, 0 when unknown.
// Where its activation context sends the name to a side-by-side assembly (the manifest's version
// 6), that assembly's version: the library is not loaded for the question. Otherwise the library is
// loaded and asked (DllGetVersion).
std::uint32_t Version() noexcept;

// The library's functions of the same names. Without the library they fail (FALSE, nullptr, -1,
// 0), and DefSubclassProc answers as DefWindowProc.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) noexcept;
BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) noexcept;
BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id) noexcept;
LRESULT DefSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) noexcept;
BOOL ImageList_Destroy(HIMAGELIST list) noexcept;
int ImageList_GetImageCount(HIMAGELIST list) noexcept;
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) noexcept;
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags) noexcept;
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) noexcept;

}  // namespace pv::win32::comctl
