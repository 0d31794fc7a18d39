#include "iconsets/png_chunks.h"

#include <cstring>

#include "platform/crc32.h"
#include "platform/png.h"

namespace pv {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ValidDepth(std::uint8_t colorType, std::uint8_t depth) {
    switch (colorType) {
        case kPngGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case kPngPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case kPngRgb:
        case kPngGreyAlpha:
        case kPngRgbAlpha: return depth == 8 || depth == 16;
        default: return false;
    }
}

TPngChunkError ReadHeader(const std::uint8_t* d, std::uint32_t length, TPngChunkInfo& info) {
    if (length != 13) return TPngChunkError::BadHeader;
    info.Width = Be32(d);
    info.Height = Be32(d + 4);
    info.BitDepth = d[8];
    info.ColorType = d[9];
    const std::uint8_t compression = d[10], filter = d[11], interlace = d[12];
    if (info.Width == 0 || info.Height == 0 || info.Width > kMaxChunkLength || info.Height > kMaxChunkLength)
        return TPngChunkError::BadHeader;
    if (!ValidDepth(info.ColorType, info.BitDepth) || compression != 0 || filter != 0 || interlace > 1)
        return TPngChunkError::BadHeader;
    if (info.Width > kMaxPngSide || info.Height > kMaxPngSide) return TPngChunkError::TooLarge;
    info.Interlaced = interlace == 1;
    return TPngChunkError::None;
}

TPngChunkError ReadPalette(const std::uint8_t* d, std::uint32_t length, TPngChunkInfo& info) {
    if (info.ColorType == kPngGrey || info.ColorType == kPngGreyAlpha) return TPngChunkError::BadPalette;
    if (!info.Palette.empty() || info.HasTransparency) return TPngChunkError::BadPalette;
    if (length == 0 || length % 3 != 0 || length / 3 > 256) return TPngChunkError::BadPalette;
    const std::uint32_t entries = length / 3;
    if (info.ColorType == kPngPalette && entries > (1u << info.BitDepth)) return TPngChunkError::BadPalette;
    info.Palette.resize(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        info.Palette[i] = {d[3 * i], d[3 * i + 1], d[3 * i + 2]};
    return TPngChunkError::None;
}

TPngChunkError ReadTransparency(const std::uint8_t* d, std::uint32_t length, TPngChunkInfo& info) {
    if (info.HasTransparency) return TPngChunkError::BadTransparency;
    switch (info.ColorType) {
        case kPngPalette:
            if (info.Palette.empty() || length == 0 || length > info.Palette.size())
                return TPngChunkError::BadTransparency;
            info.PaletteAlpha.assign(d, d + length);
            break;
        case kPngGrey:
            if (length != 2) return TPngChunkError::BadTransparency;
            info.TransparentSample = {Be16(d), 0, 0};
            break;
        case kPngRgb:
            if (length != 6) return TPngChunkError::BadTransparency;
            info.TransparentSample = {Be16(d), Be16(d + 2), Be16(d + 4)};
            break;
        default:
            // Images with an alpha channel have no use for it; decoders ignore it, and so do we.
            return TPngChunkError::None;
    }
    info.HasTransparency = true;
    return TPngChunkError::None;
}

}  // namespace

std::uint8_t PngSampleTo8(std::uint16_t sample, std::uint8_t bitDepth) {
    switch (bitDepth) {
        case 1: return (sample & 1) ? 255 : 0;
        case 2: return static_cast<std::uint8_t>((sample & 3) * 85);
        case 4: return static_cast<std::uint8_t>((sample & 15) * 17);
        case 8: return static_cast<std::uint8_t>(sample & 0xFF);
        default: return static_cast<std::uint8_t>(sample >> 8);
    }
}

TPngChunkError ReadPngChunks(std::span<const std::uint8_t> file, TPngChunkInfo& info) {
    info = TPngChunkInfo{};
    if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0)
        return TPngChunkError::Signature;
    std::size_t pos = sizeof kSignature;
    bool first = true;
    for (;;) {
        if (file.size() - pos < 12) return TPngChunkError::Truncated;
        const std::uint8_t* head = file.data() + pos;
        const std::uint32_t length = Be32(head);
        const std::uint8_t* type = head + 4;
        if (length > kMaxChunkLength) return TPngChunkError::BadChunk;
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]))
            return TPngChunkError::BadChunk;
        if (file.size() - pos - 12 < length) return TPngChunkError::Truncated;
        const std::uint8_t* data = head + 8;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };

        if (first != is("IHDR")) return TPngChunkError::BadHeader;
        if (is("IHDR") || is("PLTE") || is("tRNS")) {
            const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(type, length + 4));
            if (crc != Be32(data + length)) return TPngChunkError::Crc;
        }
        TPngChunkError error = TPngChunkError::None;
        if (first) {
            error = ReadHeader(data, length, info);
        } else if (is("PLTE")) {
            error = ReadPalette(data, length, info);
        } else if (is("tRNS")) {
            error = ReadTransparency(data, length, info);
        } else if (is("IDAT")) {
            if (info.ColorType == kPngPalette && info.Palette.empty()) return TPngChunkError::BadPalette;
            return TPngChunkError::None;
        } else if (is("IEND")) {
            return TPngChunkError::Truncated;  // no image data
        }
        if (error != TPngChunkError::None) return error;
        first = false;
        pos += 12 + static_cast<std::size_t>(length);
    }
}

}  // namespace pv
