/*
 * TPngLayout describes one image, and WritePng turns it into bytes in a fixed order: the
 * signature, then IHDR, then PLTE if there is a palette, then tRNS if asked for, then one IDAT,
 * then IEND. PutChunk frames each chunk with its length and CRC, and ZlibStored wraps the filtered
 * rows for IDAT. RowBytes decides how many bytes of `rows` make one scanline, so `rows` must be
 * packed to that width. RgbaPng and SolidPng reorder 0xAARRGGBB values into RGBA bytes for a
 * default layout. ArgbPicture skips the file and fills a TPngImage directly.
 */
#pragma once
// Writes small PNG files for tests: any colour type and depth, with optional palette and
// transparency chunks, image data stored uncompressed (deflate "stored" blocks); and decoded
// pictures made from pixel values.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "iconsets/png_chunks.h"
#include "platform/crc32.h"
#include "iconsets/png_image.h"

namespace pv::test {

// Defaults give a 1 x 1, 8-bit RGBA header, and WritePng checks none of these fields against each
// other, so tests can build invalid files on purpose.
struct TPngLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = kPngRgbAlpha;
    std::vector<std::uint8_t> rows;  // packed samples, rows top-down, without filter bytes
    // Written as PLTE only when it is not empty, three bytes per entry in order.
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> trns;  // tRNS payload as written (empty: no chunk)
    // This flag alone decides whether tRNS is written, so setting it with an empty `trns` writes a
    // zero-length chunk.
    bool writeTrns = false;
};

// Appends most significant byte first: 0x01020304 becomes 01 02 03 04, the order PNG uses for
// lengths, sizes and CRCs.
inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The CRC covers the four type bytes plus the data but not the length, hence the separate body
// vector; `type` must point to at least four characters.
inline void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(body));
}

// Stores the bytes without compression: header 0x78 0x01, stored blocks of at most 65535 bytes,
// then the Adler-32 of `raw`. The do-while makes empty input still produce one empty final block.
inline std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        // The final-block bit is set only on the block that reaches the end of `raw`; the
        // block-type bits stay 00 for stored.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // LEN and then its one's complement NLEN, both low byte first; for n = 6 the four bytes
        // are 06 00 F9 FF.
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32: a starts at 1 and adds each byte, and b adds each new a, both mod 65521. For raw =
    // {0, 1}, a goes 1, 2 and b goes 1, 3, giving 0x00030002.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);
    return z;
}

// Channels are indexed by colour type: grey 1, RGB 3, palette 1, grey-alpha 2, RGBA 4, and types 1
// and 5 give 0. The result is channels times depth, rounded up to whole bytes, without the filter
// byte; 4 pixels at 2-bit palette give (4 * 1 * 2 + 7) / 8 = 1.
inline std::size_t RowBytes(const TPngLayout& s) {
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    return (static_cast<std::size_t>(s.width) * channels[s.colorType] * s.bitDepth + 7) / 8;
}

inline std::vector<std::uint8_t> WritePng(const TPngLayout& s) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    PutBe32(ihdr, s.width);
    PutBe32(ihdr, s.height);
    // Compression, filter and interlace methods are all 0, so the data is not interlaced and each
    // row carries its own filter byte.
    ihdr.insert(ihdr.end(), {s.bitDepth, s.colorType, 0, 0, 0});
    PutChunk(out, "IHDR", ihdr);
    if (!s.palette.empty()) {
        std::vector<std::uint8_t> plte;
        for (const auto& e : s.palette) plte.insert(plte.end(), e.begin(), e.end());
        PutChunk(out, "PLTE", plte);
    }
    if (s.writeTrns) PutChunk(out, "tRNS", s.trns);
    const std::size_t rb = RowBytes(s);
    std::vector<std::uint8_t> raw;
    // Rows missing from `rows` are left out, which makes a file with too little image data.
    for (std::uint32_t y = 0; y < s.height && (y + 1) * rb <= s.rows.size(); ++y) {
        // Filter type 0 (None), so the stored row bytes are the pixel bytes unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), s.rows.begin() + static_cast<std::ptrdiff_t>(y * rb),
                   s.rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * rb));
    }
    // All image data goes into a single IDAT, even when no row was complete.
    PutChunk(out, "IDAT", ZlibStored(raw));
    PutChunk(out, "IEND", {});
    return out;
}

// RGBA picture from 0xAARRGGBB pixels, top-down.
inline std::vector<std::uint8_t> RgbaPng(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& argb) {
    TPngLayout s;
    s.width = w;
    s.height = h;
    // Reorders each 0xAARRGGBB value into R, G, B, A bytes; with fewer than w * h values, WritePng
    // leaves out the incomplete rows.
    for (std::uint32_t p : argb)
        s.rows.insert(s.rows.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    return WritePng(s);
}

// A w x h RGBA picture of one colour.
inline std::vector<std::uint8_t> SolidPng(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    return RgbaPng(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb));
}

// A colour-type-6 picture from 0xAARRGGBB pixels, top-down.
inline TPngImage ArgbPicture(int w, int h, const std::vector<std::uint32_t>& argb) {
    // Needs at least w * h values in `argb`; colour goes through SetPixel and alpha into the alpha
    // scanline separately.
    TPngImage image = TPngImage::CreateBlank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y * w + x)];
            image.SetPixel(x, y, MakeColor(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                           static_cast<std::uint8_t>(p)));
            image.AlphaScanline(y)[x] = static_cast<std::uint8_t>(p >> 24);
        }
    return image;
}

}  // namespace pv::test
