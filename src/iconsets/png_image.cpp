#include "iconsets/png_image.h"

#include "iconsets/png_chunks.h"
#include "platform/dir_list.h"
#include "platform/png.h"

namespace pv {

TPngImage TPngImage::CreateBlank(int width, int height) {
    TPngImage image;
    if (width < 1 || height < 1) return image;
    image.Width_ = width;
    image.Height_ = height;
    image.ColorType_ = kPngRgbAlpha;
    image.Mode_ = TPNGTransparencyMode::ptmPartial;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.Colors_.assign(n, 0);
    image.Alpha_.assign(n, 0);
    return image;
}

bool TPngImage::LoadFromFile(const std::u16string& path) {
    Clear();
    std::vector<std::uint8_t> bytes;
    if (!DirList().ReadFile(path, kMaxPngFileSize, bytes)) return false;
    return LoadFromBytes(bytes);
}

bool TPngImage::LoadFromBytes(std::span<const std::uint8_t> file) {
    Clear();
    TPngChunkInfo info;
    if (ReadPngChunks(file, info) != TPngChunkError::None) return false;
    const bool palette = info.ColorType == kPngPalette;
    TPngPixels pixels;
    if (!PngDecoder().Decode(file, palette, pixels)) return false;
    const auto w = static_cast<std::size_t>(info.Width), h = static_cast<std::size_t>(info.Height);
    if (pixels.Width != static_cast<int>(info.Width) || pixels.Height != static_cast<int>(info.Height)) return false;
    const std::size_t n = w * h;
    if (palette ? pixels.Indices.size() != n : pixels.Rgba.size() != n * 4) return false;

    TPngImage image;
    image.Width_ = static_cast<int>(w);
    image.Height_ = static_cast<int>(h);
    image.ColorType_ = info.ColorType;
    image.Colors_.resize(n);
    if (palette) {
        // Transparency of a palette image is per entry; taking it per pixel keeps graded alpha
        // (what PNG optimisers write) and tells apart entries that share a colour.
        if (info.HasTransparency) image.Alpha_.resize(n);
        bool graded = false;
        for (std::uint8_t a : info.PaletteAlpha) graded = graded || (a != 0 && a != 255);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t index = pixels.Indices[i];
            if (index >= info.Palette.size()) return false;  // a pixel outside the palette
            const auto& e = info.Palette[index];
            image.Colors_[i] = MakeColor(e[0], e[1], e[2]);
            if (info.HasTransparency)
                image.Alpha_[i] = index < info.PaletteAlpha.size() ? info.PaletteAlpha[index] : 255;
        }
        if (info.HasTransparency) {
            image.Mode_ = graded ? TPNGTransparencyMode::ptmPartial : TPNGTransparencyMode::ptmBit;
            for (std::size_t k = 0; k < info.PaletteAlpha.size(); ++k)
                if (info.PaletteAlpha[k] == 0) {
                    image.Transparent_ = MakeColor(info.Palette[k][0], info.Palette[k][1], info.Palette[k][2]);
                    break;
                }
        }
    } else {
        const bool alpha = info.ColorType == kPngGreyAlpha || info.ColorType == kPngRgbAlpha;
        if (alpha) image.Alpha_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = &pixels.Rgba[i * 4];
            image.Colors_[i] = MakeColor(p[0], p[1], p[2]);
            if (alpha) image.Alpha_[i] = p[3];
        }
        if (alpha) {
            image.Mode_ = TPNGTransparencyMode::ptmPartial;
        } else if (info.HasTransparency) {
            image.Mode_ = TPNGTransparencyMode::ptmBit;
            const auto& s = info.TransparentSample;
            if (info.ColorType == kPngGrey) {
                const std::uint8_t g = PngSampleTo8(s[0], info.BitDepth);
                image.Transparent_ = MakeColor(g, g, g);
            } else {
                image.Transparent_ = MakeColor(PngSampleTo8(s[0], info.BitDepth), PngSampleTo8(s[1], info.BitDepth),
                                         PngSampleTo8(s[2], info.BitDepth));
            }
        }
    }
    *this = std::move(image);
    return true;
}

}  // namespace pv
