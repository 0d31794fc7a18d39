#pragma once
// The pixels of a real icon, read back through GetIconInfo and GetDIBits.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/icons.h"
#include "platform/win32/dib.h"
#include "platform/win32/handles.h"

namespace pv::test {

// An icon's colour as 0xAARRGGBB and its mask (true = transparent), rows top-down.
struct IconPixels {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Color;
    std::vector<bool> Mask;
};

inline std::vector<std::uint32_t> Bits32(HBITMAP bitmap, int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    BITMAPINFO bi = win32::TopDown32BitInfo(w, h);
    HDC dc = ::GetDC(nullptr);
    const int rows = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    EXPECT_EQ(rows, h);
    return px;
}

inline IconPixels ReadIcon(IconHandle icon) {
    IconPixels out;
    ICONINFO info{};
    if (!::GetIconInfo(reinterpret_cast<HICON>(icon), &info)) {
        ADD_FAILURE() << "GetIconInfo failed";
        return out;
    }
    win32::UniqueGdiObject color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    if (!color || ::GetObjectW(color.Get(), sizeof bm, &bm) == 0) {
        ADD_FAILURE() << "icon without colour bitmap";
        return out;
    }
    out.Width = bm.bmWidth;
    out.Height = bm.bmHeight;
    out.Color = Bits32(static_cast<HBITMAP>(color.Get()), out.Width, out.Height);
    for (std::uint32_t m : Bits32(static_cast<HBITMAP>(mask.Get()), out.Width, out.Height))
        out.Mask.push_back((m & 0x00FFFFFFu) != 0);
    return out;
}

}  // namespace pv::test
