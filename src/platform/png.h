#pragma once
// PNG decoding. The units read a PNG's header and transparency chunks themselves, so that every
// platform agrees on colour type and transparency; the platform's decoder only inflates and
// unfilters the pixel data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/service.h"

namespace pv {

// Pictures larger than this are refused before any pixel is decoded (a hostile header must not
// make us allocate gigabytes; icon pictures are 16 x 16).
inline constexpr std::uint32_t kMaxPngSide = 2048;

struct TPngPixels {
    int Width = 0;
    int Height = 0;
    // Palette images: one palette index per pixel, rows top-down.
    std::vector<std::uint8_t> Indices;
    // Other images: 4 bytes per pixel (red, green, blue, alpha), straight alpha, rows top-down.
    // Samples of 16 bits are reduced to 8. Alpha is meaningful only for colour types 4 and 6.
    std::vector<std::uint8_t> Rgba;
};

class IPngDecoder {
public:
    virtual ~IPngDecoder() = default;
    // Decodes a whole PNG file held in memory. `palette` says that the file is a palette image
    // (the caller has read its header): then Indices is filled, otherwise Rgba. False, with `out`
    // unspecified, when the file cannot be decoded. Never throws for bad input.
    virtual bool Decode(std::span<const std::uint8_t> file, bool palette, TPngPixels& out) = 0;
};

inline IPngDecoder& PngDecoder() { return Service<IPngDecoder>::Get(); }

// Unpacks one row of palette indices of 1, 2, 4 or 8 bits (most significant bits first) into one
// byte per pixel. `packed` holds at least (width * depth + 7) / 8 bytes.
inline void UnpackIndexRow(const std::uint8_t* packed, int depth, int width, std::uint8_t* out) {
    const int perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1u;
    for (int x = 0; x < width; ++x) {
        const unsigned byte = packed[x / perByte];
        const int shift = 8 - depth * (x % perByte + 1);
        out[x] = static_cast<std::uint8_t>((byte >> shift) & mask);
    }
}

}  // namespace pv
