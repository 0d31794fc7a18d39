#include "platform/win32/dpi.h"

namespace pv::win32 {

namespace {

using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

UINT SystemDpi() noexcept {
    HDC dc = ::GetDC(nullptr);
    const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc != nullptr) ::ReleaseDC(nullptr, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

SIZE WindowSizeForClient(SIZE client, DWORD style, bool hasMenu, DWORD exStyle, UINT dpi) noexcept {
    static const auto adjust = reinterpret_cast<AdjustWindowRectExForDpiFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT r{0, 0, client.cx, client.cy};
    if (adjust != nullptr) {
        adjust(&r, style, hasMenu ? TRUE : FALSE, exStyle, dpi);
    } else {
        ::AdjustWindowRectEx(&r, style, hasMenu ? TRUE : FALSE, exStyle);
    }
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace pv::win32
