#pragma once
// The DPI of the system and of a window's frame, for the Windows versions that cannot tell a
// monitor's or a window's own.
#include <windows.h>

namespace pv::win32 {

// The system DPI (every monitor's before Windows 8.1).
UINT SystemDpi() noexcept;

// The size of a window's rectangle around a client area at a DPI (AdjustWindowRectExForDpi where
// it exists, Windows 10 1607; before it the frame at the system DPI).
SIZE WindowSizeForClient(SIZE client, DWORD style, bool hasMenu, DWORD exStyle, UINT dpi) noexcept;

}  // namespace pv::win32
