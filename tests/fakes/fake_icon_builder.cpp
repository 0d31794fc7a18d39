/*
 * An icon builder that turns the pixel buffers the system would receive into fake icons in the
 * shared icon registry, so tests can read back what a real icon would look like. Each entry point
 * counts its calls, even failed ones, and returns 0 when `fail` is set or the sizes do not match.
 */
#include "fakes/fake_icon_builder.h"

#include "fakes/fake_icons.h"

namespace pv {

template <> IIconBuilder& DefaultService<IIconBuilder>() { return fake::IconBuilderStore(); }

namespace fake {

FakeIconBuilder& IconBuilderStore() {
    static FakeIconBuilder s;
    return s;
}

// Assigning a fresh instance restores the default version, clears `fail` and zeroes both counters.
void ResetIconBuilder() { IconBuilderStore() = FakeIconBuilder{}; }

IconHandle FakeIconBuilder::CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) {
    ++alphaIcons;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The buffer must hold exactly 4 bytes per pixel, so a 2 x 3 icon needs 24 bytes.
    if (fail || width <= 0 || height <= 0 || pixels.size() != n * 4) return 0;
    FakePicture p;
    p.width = width;
    p.height = height;
    p.argb.resize(n);
    // An icon whose alpha is zero everywhere is drawn through its mask, which is all opaque.
    bool anyAlpha = false;
    for (std::size_t i = 0; i < n; ++i) anyAlpha = anyAlpha || pixels[i * 4 + 3] != 0;
    for (int r = 0; r < height; ++r) {
        // Source rows are stored bottom-up, so memory row 0 becomes the picture's last row. In a 1
        // x 2 icon, the first 4 bytes land in picture row 1.
        const int y = height - 1 - r;  // bottom-up memory
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* px = &pixels[(static_cast<std::size_t>(r) * width + x) * 4];
            // The bytes are read as blue, green, red, alpha. With no alpha anywhere, each pixel is
            // made fully opaque.
            const std::uint32_t a = anyAlpha ? px[3] : 255;
            p.argb[static_cast<std::size_t>(y) * width + x] =
                (a << 24) | (std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0];
        }
    }
    return IconStore().Make(std::move(p));
}

IconHandle FakeIconBuilder::CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                             std::span<const std::uint8_t> mask) {
    ++maskedIcons;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (fail || width <= 0 || height <= 0 || color.size() != n || mask.size() != n) return 0;
    FakePicture p;
    p.width = width;
    p.height = height;
    p.argb.resize(n);
    // A nonzero mask byte makes the pixel fully transparent but keeps its colour bits. The
    // colour's top byte is always dropped. Rows are taken in the order given, with no flip.
    for (std::size_t i = 0; i < n; ++i) p.argb[i] = (mask[i] != 0 ? 0u : 0xFF000000u) | (color[i] & 0x00FFFFFFu);
    return IconStore().Make(std::move(p));
}

}  // namespace fake
}  // namespace pv
