// Fuzzes our own PNG decoder (inflate, filters, Adam7: the Windows program's decoder) against
// libspng: whatever both decode must come out the same, and what ours decodes has every pixel.
// The input is taken twice: as it is, and with every chunk's checksum made right.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/png_fuzz_input.h"
#include "iconsets/png_chunks.h"
#include "platform/png.h"
#include "platform/png_decoder.h"

namespace {

void Check(std::span<const std::uint8_t> file) {
    for (bool palette : {false, true}) {
        pv::TPngDecoder ours;
        pv::TPngPixels a, b;
        const bool decoded = ours.Decode(file, palette, a);
        if (!decoded) continue;
        const std::size_t n = static_cast<std::size_t>(a.Width) * static_cast<std::size_t>(a.Height);
        if (a.Width <= 0 || a.Height <= 0 || (palette ? a.Indices.size() : a.Rgba.size() / 4) != n) __builtin_trap();
        if (pv::PngDecoder().Decode(file, palette, b)) {
            if (a.Width != b.Width || a.Height != b.Height || a.Indices != b.Indices || a.Rgba != b.Rgba) __builtin_trap();
        }
    }
    // The inflater alone, over the input as a zlib stream, asked for a size the input's first
    // bytes choose.
    if (file.size() > 2) {
        std::vector<std::uint8_t> out;
        const std::size_t expected = (std::size_t{file[0]} << 8 | file[1]) * 4;
        if (pv::InflateZlib(file.subspan(2), expected, out) && out.size() != expected) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    Check(file);
    Check(pv::fuzz::WithGoodChecksums(file));
    return 0;
}
