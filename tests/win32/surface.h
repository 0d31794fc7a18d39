#pragma once
// A 32-bit top-down drawing surface filled with one colour, whose pixels tests read back.
#include <windows.h>

#include <cstdint>

#include "platform/win32/dib.h"

namespace pv::test {

class Surface {
public:
    Surface(int w, int h, COLORREF fill) : W_(w) {
        BITMAPINFO bi = win32::TopDown32BitInfo(w, h);
        Dc_ = ::CreateCompatibleDC(nullptr);
        Bmp_ = ::CreateDIBSection(Dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits_), nullptr, 0);
        Old_ = ::SelectObject(Dc_, Bmp_);
        RECT r{0, 0, w, h};
        HBRUSH b = ::CreateSolidBrush(fill);
        ::FillRect(Dc_, &r, b);
        ::DeleteObject(b);
    }
    ~Surface() {
        ::SelectObject(Dc_, Old_);
        ::DeleteObject(Bmp_);
        ::DeleteDC(Dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return Dc_; }
    // The pixel as 0x00RRGGBB.
    std::uint32_t Px(int x, int y) const {
        ::GdiFlush();
        return Bits_[y * W_ + x] & 0x00FFFFFFu;
    }

private:
    int W_;
    HDC Dc_ = nullptr;
    HBITMAP Bmp_ = nullptr;
    HGDIOBJ Old_ = nullptr;
    std::uint32_t* Bits_ = nullptr;
};

}  // namespace pv::test
