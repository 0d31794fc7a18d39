#include "iconsets/png_icon.h"

#include "platform/icon_builder.h"

namespace pv {

namespace {

// Alpha of pixel (x, y) as the overlay reads it: its alpha channel, else 0 for the transparent
// colour, else opaque. `transparent` is clNone when the image has no transparent colour.
std::uint8_t PixelAlpha(const std::uint8_t* alphaRow, TColor transparent, int x, TColor c) {
    if (alphaRow != nullptr) return alphaRow[x];
    return (transparent != clNone && c == transparent) ? 0 : 255;
}

TColor BitTransparentColor(const TPngImage& image) {
    return image.TransparencyMode() == TPNGTransparencyMode::ptmBit ? image.TransparentColor() : clNone;
}

}  // namespace

TColor MixColor(TColor base, TColor overlay, std::uint8_t baseAlpha, std::uint8_t overlayWeight) {
    if (overlayWeight == 255) return overlay;
    if (overlayWeight == 0) return base;
    const std::uint32_t e = baseAlpha, h = overlayWeight;
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t d = (base >> shift) & 0xFF, f = (overlay >> shift) & 0xFF;
        result |= ((d * e + f * h) / (e + h)) << shift;
    }
    return result;
}

std::uint8_t ScaleOverlayAlpha(std::uint8_t overlayAlpha, std::uint8_t scale) {
    return static_cast<std::uint8_t>(255 - (255 - overlayAlpha) * scale / 255);
}

std::uint8_t CombineAlpha(std::uint8_t baseAlpha, std::uint8_t overlayWeight) {
    return static_cast<std::uint8_t>(baseAlpha + (255 - baseAlpha) * overlayWeight / 255);
}

std::unique_ptr<TPngImage> CreateBlankPng(int width, int height) {
    return std::make_unique<TPngImage>(TPngImage::CreateBlank(width, height));
}

std::unique_ptr<TPngImage> OverlayPng(const TPngImage& base, const TPngImage& overlay, int x, int y,
                                      std::uint8_t scale) {
    const int w = base.Width(), h = base.Height();
    auto result = CreateBlankPng(w, h);
    if (result->Empty()) return result;
    const TColor bt = base.HasAlpha() ? clNone : BitTransparentColor(base);
    const TColor ot = overlay.HasAlpha() ? clNone : BitTransparentColor(overlay);
    // Overlay bounds in base coordinates, in 64 bits so that no offset can overflow.
    const std::int64_t ox = x, oy = y, ow = overlay.Width(), oh = overlay.Height();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* baseAlpha = base.AlphaScanline(row);
        std::uint8_t* outAlpha = result->AlphaScanline(row);
        const bool rowUnder = oy <= row && row < oy + oh;
        const int orow = rowUnder ? static_cast<int>(row - oy) : 0;
        const std::uint8_t* overAlpha = rowUnder ? overlay.AlphaScanline(orow) : nullptr;
        for (int col = 0; col < w; ++col) {
            const TColor d = base.Pixel(col, row);
            const std::uint8_t e = PixelAlpha(baseAlpha, bt, col, d);
            if (rowUnder && ox <= col && col < ox + ow) {
                const int ocol = static_cast<int>(col - ox);
                const TColor f = overlay.Pixel(ocol, orow);
                const std::uint8_t g = PixelAlpha(overAlpha, ot, ocol, f);
                const std::uint8_t weight = ScaleOverlayAlpha(g, scale);
                result->SetPixel(col, row, MixColor(d, f, e, weight));
                outAlpha[col] = CombineAlpha(e, weight);
            } else {
                result->SetPixel(col, row, d);
                outAlpha[col] = e;
            }
        }
    }
    return result;
}

std::vector<std::uint8_t> AlphaIconPixels(const TPngImage& image) {
    const int w = image.Width(), h = image.Height();
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    const TColor tc = BitTransparentColor(image);
    const bool bit = !image.HasAlpha() && tc != clNone;
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;  // bottom-up: the picture's top row is the memory's last
        const std::uint8_t* alpha = image.AlphaScanline(y);
        std::uint8_t* out = &bits[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) * 4];
        for (int x = 0; x < w; ++x, out += 4) {
            const TColor c = image.Pixel(x, y);
            out[0] = BlueOf(c);
            out[1] = GreenOf(c);
            out[2] = RedOf(c);
            if (alpha != nullptr) {
                out[3] = alpha[x];
            } else if (bit) {
                out[3] = c == tc ? 0 : 255;
            }
        }
    }
    return bits;
}

TMaskedIconPixels MaskedIconPixels(const TPngImage& image, TColor background) {
    const int w = image.Width(), h = image.Height();
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    TMaskedIconPixels out;
    out.Color.assign(n, 0);
    out.Mask.assign(n, 0);
    const TColor bg = background == clNone ? 0 : (background & 0x00FFFFFFu);
    const TColor tc = BitTransparentColor(image);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* alpha = image.AlphaScanline(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            const TColor c = image.Pixel(x, y);
            std::uint32_t a = 255;
            if (alpha != nullptr) {
                a = alpha[x];
            } else if (tc != clNone && c == tc) {
                a = 0;
            }
            if (a == 0) {
                out.Mask[i] = 1;
                continue;  // colour stays black
            }
            std::uint32_t rgb = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t s = (c >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
                const std::uint32_t v = (s * a + b * (255 - a) + 127) / 255;
                rgb |= v << (16 - shift);  // 0x00BBGGRR -> 0x00RRGGBB
            }
            out.Color[i] = rgb;
        }
    }
    return out;
}

IconHandle PngToAlphaIcon(const TPngImage& image) {
    if (image.Empty()) return 0;
    const std::vector<std::uint8_t> bits = AlphaIconPixels(image);
    return IconBuilder().CreateAlphaIcon(image.Width(), image.Height(), bits);
}

IconHandle PngToMaskedIcon(const TPngImage& image, TColor background) {
    if (image.Empty()) return 0;
    const TMaskedIconPixels pixels = MaskedIconPixels(image, background);
    return IconBuilder().CreateMaskedIcon(image.Width(), image.Height(), pixels.Color, pixels.Mask);
}

IconHandle PngToIcon(const TPngImage& image, TColor background) {
    if (IconBuilder().ComCtlVersion() < kComCtlVersion6) return PngToMaskedIcon(image, background);
    return PngToAlphaIcon(image);
}

}  // namespace pv
