#include "platform/win32/dpi.h"

#include "platform/win32/handles.h"
#include "platform/win32/late_bound.h"

namespace pv::win32 {

UINT SystemDpi() noexcept {
    const WindowDc screen(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

SIZE WindowSizeForClient(SIZE client, DWORD style, bool hasMenu, DWORD exStyle, UINT dpi) noexcept {
    RECT r{0, 0, client.cx, client.cy};
    user32::AdjustWindowRectExForDpi(&r, style, hasMenu ? TRUE : FALSE, exStyle, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace pv::win32
