// PNG decoding for the native build, with libspng.
#include <spng.h>

#include <memory>

#include "platform/png.h"

namespace pv {

namespace {

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

class SpngDecoder : public IPngDecoder {
public:
    bool Decode(std::span<const std::uint8_t> file, bool palette, TPngPixels& out) override {
        std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
        if (!ctx) return false;
        spng_set_image_limits(ctx.get(), kMaxPngSide, kMaxPngSide);
        spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 24);
        if (spng_set_png_buffer(ctx.get(), file.data(), file.size()) != 0) return false;
        spng_ihdr ihdr{};
        if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return false;
        if (palette != (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED)) return false;
        if (ihdr.width > kMaxPngSide || ihdr.height > kMaxPngSide) return false;
        const int fmt = palette ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
        std::size_t size = 0;
        if (spng_decoded_image_size(ctx.get(), fmt, &size) != 0) return false;
        std::vector<std::uint8_t> buffer(size);
        if (spng_decode_image(ctx.get(), buffer.data(), buffer.size(), fmt, 0) != 0) return false;

        out.Width = static_cast<int>(ihdr.width);
        out.Height = static_cast<int>(ihdr.height);
        out.Indices.clear();
        out.Rgba.clear();
        if (!palette) {
            out.Rgba = std::move(buffer);
            return true;
        }
        // Rows of packed indices at the file's bit depth.
        const std::size_t w = ihdr.width, h = ihdr.height;
        const std::size_t stride = (w * ihdr.bit_depth + 7) / 8;
        if (buffer.size() < stride * h) return false;
        out.Indices.resize(w * h);
        for (std::size_t y = 0; y < h; ++y)
            UnpackIndexRow(&buffer[y * stride], ihdr.bit_depth, out.Width, &out.Indices[y * w]);
        return true;
    }
};

}  // namespace

template <> IPngDecoder& DefaultService<IPngDecoder>() {
    static SpngDecoder decoder;
    return decoder;
}

}  // namespace pv
