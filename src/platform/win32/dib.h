#pragma once
// The bitmap layout the program composes and reads pictures in: 32 bits per pixel, rows top-down.
#include <windows.h>

namespace pv::win32 {

inline BITMAPINFO TopDown32BitInfo(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

}  // namespace pv::win32
