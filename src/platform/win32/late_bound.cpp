#include "platform/win32/late_bound.h"

#include <dwmapi.h>

#include <type_traits>

#include "platform/win32/system_dll.h"

namespace pv::win32 {

// Each table is filled once, on the first call of one of its functions, from the module that is its
// first member. The pointer types are WINAPI, as the x86 build needs; where the SDK declares the
// function for our target version, its own type (decltype imports nothing).
#define PV_BIND(type, name) std::type_identity_t<type> name = GetProc<type>(module, #name)

namespace user32 {
namespace {

struct Functions {
    HMODULE module = ::GetModuleHandleW(L"user32.dll");  // in the import table
    PV_BIND(BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT), AdjustWindowRectExForDpi);
    PV_BIND(int(WINAPI*)(int, UINT), GetSystemMetricsForDpi);
    PV_BIND(UINT(WINAPI*)(HWND), GetDpiForWindow);
};

const Functions& Bound() noexcept {
    static const Functions f;
    return f;
}

}  // namespace

BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle, UINT dpi) noexcept {
    const auto fn = Bound().AdjustWindowRectExForDpi;
    return fn != nullptr ? fn(rect, style, hasMenu, exStyle, dpi) : ::AdjustWindowRectEx(rect, style, hasMenu, exStyle);
}

int GetSystemMetricsForDpi(int index, UINT dpi) noexcept {
    const auto fn = Bound().GetSystemMetricsForDpi;
    return fn != nullptr ? fn(index, dpi) : ::GetSystemMetrics(index);
}

UINT GetDpiForWindow(HWND hwnd) noexcept {
    const auto fn = Bound().GetDpiForWindow;
    return fn != nullptr ? fn(hwnd) : 0;
}

}  // namespace user32

namespace dwm {
namespace {

struct Functions {
    HMODULE module = LoadSystemLibrary(L"dwmapi.dll");  // kept for the life of the process
    PV_BIND(decltype(&::DwmIsCompositionEnabled), DwmIsCompositionEnabled);
    PV_BIND(decltype(&::DwmExtendFrameIntoClientArea), DwmExtendFrameIntoClientArea);
};

const Functions& Bound() noexcept {
    static const Functions f;
    return f;
}

}  // namespace

bool Available() noexcept {
    const Functions& f = Bound();
    return f.DwmIsCompositionEnabled != nullptr && f.DwmExtendFrameIntoClientArea != nullptr;
}

HRESULT DwmIsCompositionEnabled(BOOL* enabled) noexcept {
    const auto fn = Bound().DwmIsCompositionEnabled;
    return fn != nullptr ? fn(enabled) : E_NOTIMPL;
}

HRESULT DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins) noexcept {
    const auto fn = Bound().DwmExtendFrameIntoClientArea;
    return fn != nullptr ? fn(hwnd, margins) : E_NOTIMPL;
}

}  // namespace dwm

namespace uxtheme {
namespace {

struct Functions {
    HMODULE module = LoadSystemLibrary(L"uxtheme.dll");  // kept for the life of the process
    PV_BIND(decltype(&::OpenThemeData), OpenThemeData);
    PV_BIND(decltype(&::CloseThemeData), CloseThemeData);
    PV_BIND(decltype(&::DrawThemeTextEx), DrawThemeTextEx);
    PV_BIND(decltype(&::BeginBufferedPaint), BeginBufferedPaint);
    PV_BIND(decltype(&::EndBufferedPaint), EndBufferedPaint);
};

const Functions& Bound() noexcept {
    static const Functions f;
    return f;
}

}  // namespace

bool Available() noexcept {
    const Functions& f = Bound();
    return f.OpenThemeData != nullptr && f.CloseThemeData != nullptr && f.DrawThemeTextEx != nullptr &&
           f.BeginBufferedPaint != nullptr && f.EndBufferedPaint != nullptr;
}

HTHEME OpenThemeData(HWND hwnd, LPCWSTR classes) noexcept {
    const auto fn = Bound().OpenThemeData;
    return fn != nullptr ? fn(hwnd, classes) : nullptr;
}

HRESULT CloseThemeData(HTHEME theme) noexcept {
    const auto fn = Bound().CloseThemeData;
    return fn != nullptr ? fn(theme) : E_NOTIMPL;
}

HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
                        RECT* rect, const DTTOPTS* options) noexcept {
    const auto fn = Bound().DrawThemeTextEx;
    return fn != nullptr ? fn(theme, dc, part, state, text, length, flags, rect, options) : E_NOTIMPL;
}

HPAINTBUFFER BeginBufferedPaint(HDC target, const RECT* rect, BP_BUFFERFORMAT format, BP_PAINTPARAMS* params,
                                HDC* paintDc) noexcept {
    const auto fn = Bound().BeginBufferedPaint;
    return fn != nullptr ? fn(target, rect, format, params, paintDc) : nullptr;
}

HRESULT EndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget) noexcept {
    const auto fn = Bound().EndBufferedPaint;
    return fn != nullptr ? fn(buffer, updateTarget) : E_NOTIMPL;
}

}  // namespace uxtheme

#undef PV_BIND

}  // namespace pv::win32
