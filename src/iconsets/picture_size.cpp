#include "iconsets/picture_size.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "iconsets/png_icon.h"
#include "platform/png.h"

namespace pv {

namespace {

constexpr int kMaxSide = static_cast<int>(kMaxPngSide);

bool IsSide(std::int64_t side) { return side >= 1 && side <= kMaxSide; }

// The side of a square picture this file can scale; 0 when it is empty, not square or too large.
int SquareSide(const TPngImage& picture) {
    if (picture.Empty() || picture.Width() != picture.Height() || !IsSide(picture.Width())) return 0;
    return picture.Width();
}

// The picture as colour type 6 with straight alpha, whatever its mode. Laid at full weight over a
// transparent blank, each pixel keeps its colour and takes the alpha the overlay reads for it (its
// alpha channel, else 0 for the transparent colour, else opaque); fully transparent pixels take the
// blank's colour 0. One reading of transparency for overlays and scaling alike.
TPngImage StraightRgba(const TPngImage& source) {
    return std::move(*OverlayPng(TPngImage::CreateBlank(source.Width(), source.Height()), source, 0, 0, 255));
}

void CopyPixel(const TPngImage& from, int fx, int fy, TPngImage& to, int tx, int ty) {
    to.SetPixel(tx, ty, from.Pixel(fx, fy));
    to.AlphaScanline(ty)[tx] = from.AlphaScanline(fy)[fx];
}

// The two functions below take a StraightRgba picture and valid sizes.

TPngImage NearestBlocks(const TPngImage& rgba, int factor) {
    const int side = rgba.Width() * factor;
    TPngImage result = TPngImage::CreateBlank(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) CopyPixel(rgba, x / factor, y / factor, result, x, y);
    return result;
}

TPngImage Centred(const TPngImage& rgba, int size) {
    TPngImage result = TPngImage::CreateBlank(size, size);  // transparent, colour 0
    // Rounding the first margin down leaves an odd margin's extra pixel on the right and bottom.
    const int side = rgba.Width(), offset = (size - side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) CopyPixel(rgba, x, y, result, offset + x, offset + y);
    return result;
}

// The source pixels that one result pixel covers along one axis, and how much of each. Measured in
// units of 1 / (source side * result side): source pixel j spans [j * size, (j + 1) * size) and
// result pixel i spans [i * side, (i + 1) * side), so every weight is a whole number and the
// weights of one result pixel add up to the source side.
struct TCoverage {
    int First = 0;
    std::vector<std::uint32_t> Weights;
};

std::vector<TCoverage> AxisCoverage(int side, int size) {
    std::vector<TCoverage> axis(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const std::int64_t begin = std::int64_t{i} * side, end = begin + side;
        TCoverage& c = axis[static_cast<std::size_t>(i)];
        c.First = static_cast<int>(begin / size);
        const int last = static_cast<int>((end - 1) / size);
        for (int j = c.First; j <= last; ++j) {
            const std::int64_t from = std::max(begin, std::int64_t{j} * size);
            const std::int64_t to = std::min(end, std::int64_t{j + 1} * size);
            c.Weights.push_back(static_cast<std::uint32_t>(to - from));
        }
    }
    return axis;
}

// a / b rounded to nearest, halves up; b > 0.
std::uint64_t RoundedQuotient(std::uint64_t a, std::uint64_t b) { return (2 * a + b) / (2 * b); }

TPngImage AreaAverage(const TPngImage& rgba, int size) {
    const int side = rgba.Width();
    const std::vector<TCoverage> axis = AxisCoverage(side, size);
    const std::uint64_t area = std::uint64_t(side) * std::uint64_t(side);  // the weights of one result pixel
    TPngImage result = TPngImage::CreateBlank(size, size);
    for (int y = 0; y < size; ++y) {
        const TCoverage& cy = axis[static_cast<std::size_t>(y)];
        for (int x = 0; x < size; ++x) {
            const TCoverage& cx = axis[static_cast<std::size_t>(x)];
            // At most 2048^2 * 255 * 255 in each sum: 64 bits.
            std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
            for (std::size_t v = 0; v < cy.Weights.size(); ++v) {
                const int sy = cy.First + static_cast<int>(v);
                const std::uint8_t* alphaRow = rgba.AlphaScanline(sy);
                for (std::size_t u = 0; u < cx.Weights.size(); ++u) {
                    const int sx = cx.First + static_cast<int>(u);
                    const std::uint64_t weighted = std::uint64_t{cy.Weights[v]} * cx.Weights[u] * alphaRow[sx];
                    const TColor c = rgba.Pixel(sx, sy);
                    alpha += weighted;
                    red += weighted * RedOf(c);
                    green += weighted * GreenOf(c);
                    blue += weighted * BlueOf(c);
                }
            }
            const std::uint64_t a = RoundedQuotient(alpha, area);
            if (a == 0) continue;  // fully transparent: colour 0, as the blank has it
            // The premultiplied means divided by the mean alpha: the sums' quotient.
            result.SetPixel(x, y, MakeColor(static_cast<std::uint8_t>(RoundedQuotient(red, alpha)),
                                            static_cast<std::uint8_t>(RoundedQuotient(green, alpha)),
                                            static_cast<std::uint8_t>(RoundedQuotient(blue, alpha))));
            result.AlphaScanline(y)[x] = static_cast<std::uint8_t>(a);
        }
    }
    return result;
}

}  // namespace

std::optional<TSizeChoice> ChooseSourceSize(std::span<const int> sizes, int size) {
    if (!IsSide(size)) return std::nullopt;
    int dividing = 0;  // the largest smaller size that `size` is a multiple of
    int larger = 0;    // the smallest larger size
    int fitting = 0;   // the smaller size whose largest multiple fits best
    int fit = 0;       // that multiple
    for (const int k : sizes) {
        if (!IsSide(k)) continue;
        if (k == size) return TSizeChoice{k, TSizeMethod::Exact, 1};
        if (k > size) {
            if (larger == 0 || k < larger) larger = k;
            continue;
        }
        if (size % k == 0 && k > dividing) dividing = k;
        const int multiple = size / k * k;
        if (multiple > fit || (multiple == fit && k > fitting)) {
            fit = multiple;
            fitting = k;
        }
    }
    if (dividing != 0) return TSizeChoice{dividing, TSizeMethod::Multiple, size / dividing};
    if (larger != 0) return TSizeChoice{larger, TSizeMethod::ScaledDown, 1};
    if (fitting != 0) return TSizeChoice{fitting, TSizeMethod::Centred, size / fitting};
    return std::nullopt;
}

TPngImage ScaleNearest(const TPngImage& source, int factor) {
    const int side = SquareSide(source);
    if (side == 0 || factor < 1 || !IsSide(std::int64_t{side} * factor)) return {};
    return NearestBlocks(StraightRgba(source), factor);
}

TPngImage ScaleDownByArea(const TPngImage& source, int size) {
    const int side = SquareSide(source);
    if (side == 0 || size < 1 || size > side) return {};
    return AreaAverage(StraightRgba(source), size);
}

TPngImage CentreOnMargins(const TPngImage& source, int size) {
    const int side = SquareSide(source);
    if (side == 0 || !IsSide(size) || size < side) return {};
    return Centred(StraightRgba(source), size);
}

TPngImage PictureOfSize(const TPngImage& source, const TSizeChoice& choice, int size) {
    const int side = SquareSide(source);
    if (side == 0 || side != choice.SourceSize || !IsSide(size)) return {};
    const std::int64_t blocks = std::int64_t{side} * choice.Factor;
    switch (choice.Method) {
        case TSizeMethod::Exact:
            if (size != side) return {};
            return StraightRgba(source);
        case TSizeMethod::Multiple:
            if (choice.Factor < 1 || blocks != size) return {};
            return NearestBlocks(StraightRgba(source), choice.Factor);
        case TSizeMethod::ScaledDown:
            return ScaleDownByArea(source, size);
        case TSizeMethod::Centred:
            if (choice.Factor < 1 || blocks > size) return {};
            return Centred(NearestBlocks(StraightRgba(source), choice.Factor), size);
    }
    return {};
}

}  // namespace pv
