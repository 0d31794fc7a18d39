/*
 * Turns a picture into the bytes of a PNG file. It first rejects invalid pictures, then lays out
 * each row as a filter byte followed by R, G, B and A for every pixel. Those rows are deflated
 * with zlib, and the result is wrapped as the signature followed by IHDR, IDAT and IEND chunks
 * built by PutChunk. An empty vector means the picture was invalid or compression failed.
 */
#include "platform/linux/png_encoder.h"

#include <zlib.h>

#include <array>
#include <string_view>

namespace pv::linuxsys {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgba = 6;
constexpr std::uint8_t kFilterNone = 0;
constexpr int kBytesPerPixel = 4;

void PutUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Writes the value big-endian: 300 (0x0000012C) becomes the bytes 00 00 01 2C.
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    PutUint32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC starts at typeStart, so it covers the type and the data but not the length written
    // before them.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
    PutUint32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const sni::TPicture& picture) {
    if (!sni::IsValidPicture(picture)) return {};
    const auto width = static_cast<std::size_t>(picture.Width);
    const auto height = static_cast<std::size_t>(picture.Height);

    // Each row: its filter byte, then R, G, B, A per pixel.
    std::vector<std::uint8_t> raw;
    // Each row takes 1 + 4 × width bytes, so a 2-pixel-wide row needs 9 bytes.
    raw.reserve(height * (1 + width * kBytesPerPixel));
    for (std::size_t y = 0; y < height; ++y) {
        raw.push_back(kFilterNone);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t argb = picture.Pixels[y * width + x];
            // Reorders packed ARGB into RGBA: 0x80FF0000 becomes FF 00 00 80.
            for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<std::uint8_t>(argb >> shift));
        }
    }
    // compressBound gives the worst-case output size. compress2 then overwrites packedSize with
    // the real length, which is why the vector is resized afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    PutUint32(header, static_cast<std::uint32_t>(width));
    PutUint32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {kBitDepth, kColourTypeRgba, 0 /* deflate */, 0 /* adaptive filters */,
                                 0 /* no interlace */});

    std::vector<std::uint8_t> file(kSignature.begin(), kSignature.end());
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    return file;
}

}  // namespace pv::linuxsys
