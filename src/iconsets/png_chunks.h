#pragma once
// Reads the chunks of a PNG file that decide how its pixels are taken: the header (size, bit
// depth, colour type), the palette and the transparency chunk. Everything up to the first image
// data chunk is checked (lengths, CRCs, allowed values); nothing after it is read.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pv {

inline constexpr std::uint8_t kPngGrey = 0;
inline constexpr std::uint8_t kPngRgb = 2;
inline constexpr std::uint8_t kPngPalette = 3;
inline constexpr std::uint8_t kPngGreyAlpha = 4;
inline constexpr std::uint8_t kPngRgbAlpha = 6;

enum class TPngChunkError {
    None,
    Signature,     // not a PNG file
    Truncated,     // a chunk runs past the end, or no image data before the end
    BadChunk,      // a chunk length or type that no PNG file has
    Crc,           // a chunk we read has a wrong checksum
    BadHeader,     // missing or invalid IHDR
    TooLarge,      // wider or higher than kMaxPngSide
    BadPalette,    // PLTE where it is not allowed, of a wrong length, twice, or missing
    BadTransparency,  // tRNS of a wrong length or place
};

struct TPngChunkInfo {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint8_t BitDepth = 0;
    std::uint8_t ColorType = 0;
    bool Interlaced = false;
    std::vector<std::array<std::uint8_t, 3>> Palette;  // PLTE entries (red, green, blue)
    bool HasTransparency = false;                      // a tRNS chunk was read
    std::vector<std::uint8_t> PaletteAlpha;            // palette images: alpha of the first entries
    std::array<std::uint16_t, 3> TransparentSample{};  // grey (in [0]) or red, green, blue samples
};

// Reads the chunks of a whole PNG file. On success returns None and fills `info`.
TPngChunkError ReadPngChunks(std::span<const std::uint8_t> file, TPngChunkInfo& info);

// A sample of the given bit depth scaled to 8 bits, as decoders scale pixel samples: low depths
// are stretched over 0..255, 16-bit samples keep their high byte.
std::uint8_t PngSampleTo8(std::uint16_t sample, std::uint8_t bitDepth);

}  // namespace pv
