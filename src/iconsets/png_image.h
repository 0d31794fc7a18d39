#pragma once
// A decoded PNG picture as the icon conversion needs it: size, colour type, transparency, the
// colour of each pixel and, for pictures with graded transparency, one alpha byte per pixel.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pv {

// A colour as 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;  // no colour

inline constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
inline constexpr std::uint8_t RedOf(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
inline constexpr std::uint8_t GreenOf(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
inline constexpr std::uint8_t BlueOf(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

enum class TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };

// PNG files are read whole; a larger file is not an icon picture.
inline constexpr std::size_t kMaxPngFileSize = 16u * 1024u * 1024u;

class TPngImage {
public:
    // An empty image: nothing loaded.
    TPngImage() = default;

    // A new image of the given size with colour type 6 (RGB with alpha); colours black, alpha 0.
    // Sizes below 1 give an empty image.
    static TPngImage CreateBlank(int width, int height);

    // Loads a PNG file held in memory; false, with the image left empty, when it is not a PNG
    // file this program can take (broken, truncated, too large, refused by the decoder).
    bool LoadFromBytes(std::span<const std::uint8_t> file);
    // Reads and loads a file; false and empty when it cannot be read or loaded.
    bool LoadFromFile(const std::u16string& path);

    bool Empty() const { return Width_ == 0 || Height_ == 0; }
    int Width() const { return Width_; }
    int Height() const { return Height_; }
    // The colour type of the PNG header (0, 2, 3, 4 or 6).
    std::uint8_t ColorType() const { return ColorType_; }
    // True when every pixel carries its own alpha: colour types 4 and 6, and palette images with
    // a transparency chunk (their alpha is taken per pixel from the palette entry).
    bool HasAlpha() const { return !Alpha_.empty(); }
    TPNGTransparencyMode TransparencyMode() const { return Mode_; }
    // For ptmBit: the colour marked fully transparent; clNone otherwise.
    TColor TransparentColor() const { return Transparent_; }

    // Rows are top-down; the caller keeps 0 <= x < Width, 0 <= y < Height.
    TColor Pixel(int x, int y) const { return Colors_[Index(x, y)]; }
    void SetPixel(int x, int y, TColor c) { Colors_[Index(x, y)] = c & 0x00FFFFFFu; }
    // Alpha row y (Width bytes), or nullptr when the image has no alpha.
    const std::uint8_t* AlphaScanline(int y) const { return HasAlpha() ? &Alpha_[Index(0, y)] : nullptr; }
    std::uint8_t* AlphaScanline(int y) { return HasAlpha() ? &Alpha_[Index(0, y)] : nullptr; }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_) + static_cast<std::size_t>(x);
    }
    void Clear() { *this = TPngImage{}; }

    int Width_ = 0;
    int Height_ = 0;
    std::uint8_t ColorType_ = 0;
    TPNGTransparencyMode Mode_ = TPNGTransparencyMode::ptmNone;
    TColor Transparent_ = clNone;
    std::vector<TColor> Colors_;
    std::vector<std::uint8_t> Alpha_;
};

}  // namespace pv
