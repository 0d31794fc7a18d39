// Icons from pixel memory: 32-bit alpha icons (common controls 6) and colour-plus-mask icons.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/icon_builder.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dib.h"
#include "platform/win32/handles.h"

namespace pv {

namespace {

using win32::UniqueGdiObject;

IconHandle AsHandle(HICON icon) { return reinterpret_cast<IconHandle>(icon); }

// LCS_sRGB is spelled as a multi-character constant in the headers.
constexpr LCSCSTYPE kLcsSRgb = 0x73524742;

// A monochrome bitmap from one byte per pixel (nonzero = set bit). Rows of a bitmap made by
// CreateBitmap are padded to 16 bits.
UniqueGdiObject MonochromeBitmap(int width, int height, std::span<const std::uint8_t> pixels) {
    const std::size_t stride = static_cast<std::size_t>((width + 15) / 16) * 2;
    std::vector<BYTE> bits(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<std::size_t>(y) * width + x] != 0)
                bits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return UniqueGdiObject(::CreateBitmap(width, height, 1, 1, bits.data()));
}

IconHandle MakeIcon(const UniqueGdiObject& mask, const UniqueGdiObject& color) {
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = static_cast<HBITMAP>(mask.Get());
    info.hbmColor = static_cast<HBITMAP>(color.Get());
    return AsHandle(::CreateIconIndirect(&info));  // copies both bitmaps; ours are freed by their owners
}

class Win32IconBuilder : public IIconBuilder {
public:
    std::uint32_t ComCtlVersion() override {
        // The comctl32 the process uses, which the manifest chooses; its file version would tell
        // nothing about that. Asked without loading it where the activation context answers.
        return win32::comctl::Version();
    }

    IconHandle CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) override {
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        if (width <= 0 || height <= 0 || pixels.size() != bytes) return 0;
        BITMAPV4HEADER bi{};
        bi.bV4Size = sizeof bi;  // 108
        bi.bV4Width = width;
        bi.bV4Height = height;  // positive: rows run bottom-up
        bi.bV4Planes = 1;
        bi.bV4BitCount = 32;
        bi.bV4V4Compression = BI_BITFIELDS;
        bi.bV4RedMask = 0x00FF0000;
        bi.bV4GreenMask = 0x0000FF00;
        bi.bV4BlueMask = 0x000000FF;
        bi.bV4AlphaMask = 0xFF000000;
        bi.bV4CSType = kLcsSRgb;
        void* bits = nullptr;
        UniqueGdiObject color(
            ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!color || bits == nullptr) return 0;
        std::memcpy(bits, pixels.data(), bytes);
        ::GdiFlush();
        // Every pixel opaque in the mask: alpha alone decides; an all-zero alpha shows opaque.
        const std::vector<std::uint8_t> opaque(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        UniqueGdiObject mask = MonochromeBitmap(width, height, opaque);
        if (!mask) return 0;
        return MakeIcon(mask, color);
    }

    IconHandle CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                std::span<const std::uint8_t> mask) override {
        const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (width <= 0 || height <= 0 || color.size() != n || mask.size() != n) return 0;
        BITMAPINFO bi = win32::TopDown32BitInfo(width, height);
        void* bits = nullptr;
        UniqueGdiObject colorBitmap(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!colorBitmap || bits == nullptr) return 0;
        std::memcpy(bits, color.data(), n * sizeof(std::uint32_t));
        ::GdiFlush();
        UniqueGdiObject maskBitmap = MonochromeBitmap(width, height, mask);
        if (!maskBitmap) return 0;
        return MakeIcon(maskBitmap, colorBitmap);
    }
};

}  // namespace

template <> IIconBuilder& DefaultService<IIconBuilder>() {
    static Win32IconBuilder builder;
    return builder;
}

}  // namespace pv
