#pragma once
// A checksum of a decoded picture's colours and alpha (FNV-1a over R, G, B, A of every pixel, rows
// top-down), the one the icon-set generator records for each picture it ships.
#include <cstdint>

#include "iconsets/png_image.h"

namespace pv::test {

inline std::uint32_t PixelChecksum(const TPngImage& image) {
    std::uint32_t h = 0x811C9DC5u;
    auto add = [&h](std::uint8_t b) { h = (h ^ b) * 0x01000193u; };
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor c = image.Pixel(x, y);
            add(RedOf(c));
            add(GreenOf(c));
            add(BlueOf(c));
            add(image.HasAlpha() ? image.AlphaScanline(y)[x] : 255);
        }
    return h;
}

}  // namespace pv::test
