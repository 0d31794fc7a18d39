#pragma once
// Functions of user32, dwmapi and uxtheme that not every supported Windows has, bound at run time:
// user32's DPI functions came with Windows 10 1607, and neither dwmapi nor uxtheme is a KnownDLL
// (both load from System32 only, when first needed, and both may be inert, as under Wine).
#include <windows.h>

#include <uxtheme.h>

namespace pv::win32 {

namespace user32 {

// Without the function, the system DPI's AdjustWindowRectEx.
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle, UINT dpi) noexcept;
// Without the function, the system DPI's GetSystemMetrics.
int GetSystemMetricsForDpi(int index, UINT dpi) noexcept;
// 0 without the function.
UINT GetDpiForWindow(HWND hwnd) noexcept;

}  // namespace user32

namespace dwm {

// True when every function below is bound.
bool Available() noexcept;
// The functions of the same names; E_NOTIMPL without them.
HRESULT DwmIsCompositionEnabled(BOOL* enabled) noexcept;
HRESULT DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins) noexcept;

}  // namespace dwm

namespace uxtheme {

// True when every function below is bound.
bool Available() noexcept;
// The functions of the same names; without them nullptr or E_NOTIMPL.
HTHEME OpenThemeData(HWND hwnd, LPCWSTR classes) noexcept;
HRESULT CloseThemeData(HTHEME theme) noexcept;
HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
                        RECT* rect, const DTTOPTS* options) noexcept;
HPAINTBUFFER BeginBufferedPaint(HDC target, const RECT* rect, BP_BUFFERFORMAT format, BP_PAINTPARAMS* params,
                                HDC* paintDc) noexcept;
HRESULT EndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget) noexcept;

}  // namespace uxtheme

}  // namespace pv::win32
