// Fuzzes the PNG chunk reader and the whole decode path (libspng underneath), then the overlay
// and icon pixel code over whatever picture comes out.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/png_fuzz_input.h"
#include "iconsets/png_chunks.h"
#include "iconsets/png_icon.h"
#include "iconsets/png_image.h"
#include "platform/png.h"

namespace {

void Check(std::span<const std::uint8_t> file) {
    using namespace pv;
    TPngChunkInfo info;
    const TPngChunkError error = ReadPngChunks(file, info);
    if (error == TPngChunkError::None) {
        if (info.Width == 0 || info.Height == 0 || info.Width > kMaxPngSide || info.Height > kMaxPngSide) __builtin_trap();
        if (info.ColorType == kPngPalette && info.Palette.empty()) __builtin_trap();
        if (info.PaletteAlpha.size() > info.Palette.size()) __builtin_trap();
    }

    TPngImage image;
    const bool loaded = image.LoadFromBytes(file);
    if (loaded != !image.Empty()) __builtin_trap();
    if (loaded && error != TPngChunkError::None) __builtin_trap();  // the decoder never overrides the reader
    if (!loaded) return;
    if (image.Width() != static_cast<int>(info.Width) || image.Height() != static_cast<int>(info.Height)) __builtin_trap();

    // Keep the pixel work small: icon pictures are tiny, and big ones only repeat the same loops.
    if (static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()) > 64 * 64) return;
    const auto bits = AlphaIconPixels(image);
    if (bits.size() != static_cast<std::size_t>(image.Width()) * image.Height() * 4) __builtin_trap();
    const auto masked = MaskedIconPixels(image, clNone);
    if (masked.Mask.size() * 4 != bits.size()) __builtin_trap();
    const auto composed = OverlayPng(image, image, image.Width() / 3, -image.Height() / 4, 200);
    if (composed->Width() != image.Width() || !composed->HasAlpha()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    Check(file);
    const std::vector<std::uint8_t> fixed = pv::fuzz::WithGoodChecksums(file);
    Check(fixed);
    return 0;
}
