#pragma once
// A 32-bit top-down drawing surface filled with one colour, whose pixels tests read back.
#include <windows.h>

#include <cstdint>

#include "platform/win32/dib.h"

namespace pv::test {

class Surface {
public:
    Surface(int w, int h, COLORREF fill) : w_(w) {
        BITMAPINFO bi = win32::TopDown32BitInfo(w, h);
        dc_ = ::CreateCompatibleDC(nullptr);
        bmp_ = ::CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = ::SelectObject(dc_, bmp_);
        RECT r{0, 0, w, h};
        HBRUSH b = ::CreateSolidBrush(fill);
        ::FillRect(dc_, &r, b);
        ::DeleteObject(b);
    }
    ~Surface() {
        ::SelectObject(dc_, old_);
        ::DeleteObject(bmp_);
        ::DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return dc_; }
    // The pixel as 0x00RRGGBB.
    std::uint32_t Px(int x, int y) const {
        ::GdiFlush();
        return bits_[y * w_ + x] & 0x00FFFFFFu;
    }

private:
    int w_;
    HDC dc_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

}  // namespace pv::test
