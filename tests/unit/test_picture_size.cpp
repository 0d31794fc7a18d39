// The picture of any size from the sizes a set has: the choice of source and method, and the pixels
// of each method.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "iconsets/picture_size.h"
#include "iconsets/png_chunks.h"
#include "platform/png.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

using test::ArgbPicture;

TPngImage Solid(int side, std::uint32_t argb) {
    return ArgbPicture(side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side * side), argb));
}

// The pixel of a result (which always has alpha) as 0xAARRGGBB.
std::uint32_t Argb(const TPngImage& image, int x, int y) {
    const TColor c = image.Pixel(x, y);
    return (std::uint32_t{image.AlphaScanline(y)[x]} << 24) | (std::uint32_t{RedOf(c)} << 16) |
           (std::uint32_t{GreenOf(c)} << 8) | BlueOf(c);
}

TPngImage Load(const std::vector<std::uint8_t>& png) {
    TPngImage image;
    EXPECT_TRUE(image.LoadFromBytes(png));
    return image;
}

// A square RGB picture from packed rows; with `transparent`, (10, 20, 30) is its transparent colour.
TPngImage RgbPicture(std::uint32_t side, std::vector<std::uint8_t> rgbRows, bool transparent) {
    test::TPngLayout s;
    s.width = side;
    s.height = side;
    s.colorType = kPngRgb;
    s.rows = std::move(rgbRows);
    if (transparent) {
        s.trns = {0, 10, 0, 20, 0, 30};
        s.writeTrns = true;
    }
    return Load(test::WritePng(s));
}

void ExpectRgba(const TPngImage& image, int side) {
    EXPECT_EQ(image.Width(), side);
    EXPECT_EQ(image.Height(), side);
    EXPECT_EQ(image.ColorType(), kPngRgbAlpha);
    EXPECT_TRUE(image.HasAlpha());
}

// --- The choice -------------------------------------------------------------------------------

TEST(PictureSize, ChoiceOfSourceAndMethod) {
    using M = TSizeMethod;
    struct Case {
        std::vector<int> sizes;
        int size;
        int source;
        TSizeMethod method;
        int factor;
    };
    const std::vector<Case> cases = {
        // The set's own size, wherever it stands in the list.
        {{16, 20, 24, 32}, 24, 24, M::Exact, 1},
        {{48, 16, 20}, 16, 16, M::Exact, 1},
        {{16, 32}, 32, 32, M::Exact, 1},
        // A whole multiple: the largest size it is a multiple of.
        {{16}, 32, 16, M::Multiple, 2},
        {{16, 24, 32}, 48, 24, M::Multiple, 2},
        {{24, 16, 12}, 48, 24, M::Multiple, 2},
        {{16, 20}, 40, 20, M::Multiple, 2},
        {{16, 48}, 32, 16, M::Multiple, 2},  // a multiple comes before scaling down
        {{16, 20, 28}, 80, 20, M::Multiple, 4},
        // Else the smallest larger size, scaled down.
        {{16, 24, 32, 48}, 20, 24, M::ScaledDown, 1},
        {{48, 16, 32}, 20, 32, M::ScaledDown, 1},
        {{16, 48}, 40, 48, M::ScaledDown, 1},
        {{16}, 8, 16, M::ScaledDown, 1},
        {{16, 24}, 12, 16, M::ScaledDown, 1},
        // Else the largest multiple that fits, the larger size on a tie.
        {{16}, 20, 16, M::Centred, 1},
        {{16}, 40, 16, M::Centred, 2},
        {{16, 20}, 50, 16, M::Centred, 3},   // 48 beats 40
        {{16, 20, 24}, 50, 24, M::Centred, 2},  // 3 x 16 and 2 x 24 tie at 48
        {{24, 20, 16}, 50, 24, M::Centred, 2},
        {{20, 12}, 41, 20, M::Centred, 2},   // 40 beats 36
        // Sizes no picture can have are not taken (no division by zero).
        {{0, -5, 16}, 32, 16, M::Multiple, 2},
        {{0, 16, static_cast<int>(kMaxPngSide) + 16}, 20, 16, M::Centred, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " from " << testing::PrintToString(c.sizes));
        const std::optional<TSizeChoice> choice = ChooseSourceSize(c.sizes, c.size);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->SourceSize, c.source);
        EXPECT_EQ(choice->Method, c.method);
        EXPECT_EQ(choice->Factor, c.factor);
    }
}

TEST(PictureSize, NoChoiceWithoutSizesOrForNoSize) {
    const std::vector<int> sizes = {16, 24};
    EXPECT_FALSE(ChooseSourceSize({}, 16).has_value());
    EXPECT_FALSE(ChooseSourceSize(std::vector<int>{0, -16}, 16).has_value());
    EXPECT_FALSE(ChooseSourceSize(sizes, 0).has_value());
    EXPECT_FALSE(ChooseSourceSize(sizes, -24).has_value());
    EXPECT_FALSE(ChooseSourceSize(sizes, static_cast<int>(kMaxPngSide) + 1).has_value());
    EXPECT_TRUE(ChooseSourceSize(sizes, static_cast<int>(kMaxPngSide)).has_value());
}

// --- Nearest neighbour ------------------------------------------------------------------------

TEST(PictureSize, NearestMakesBlocksOfEachPixel) {
    const std::vector<std::uint32_t> pixels = {0xFF102030u, 0x80405060u, 0x01708090u, 0xC0A0B0C0u};
    const TPngImage source = ArgbPicture(2, 2, pixels);
    for (int factor : {1, 2, 3}) {
        SCOPED_TRACE(factor);
        const TPngImage result = ScaleNearest(source, factor);
        ExpectRgba(result, 2 * factor);
        for (int y = 0; y < 2 * factor; ++y)
            for (int x = 0; x < 2 * factor; ++x)
                EXPECT_EQ(Argb(result, x, y), pixels[static_cast<std::size_t>(y / factor * 2 + x / factor)])
                    << x << "," << y;
    }
}

TEST(PictureSize, MultipleChoiceGivesBlocks) {
    const std::vector<int> sizes = {16};
    const std::optional<TSizeChoice> choice = ChooseSourceSize(sizes, 32);
    ASSERT_TRUE(choice.has_value());
    std::vector<std::uint32_t> pixels(256);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 997);
    const TPngImage source = ArgbPicture(16, 16, pixels);
    const TPngImage result = PictureOfSize(source, *choice, 32);
    ExpectRgba(result, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Argb(result, x, y), pixels[static_cast<std::size_t>(y / 2 * 16 + x / 2)]) << x << "," << y;
}

// --- Area averaging ---------------------------------------------------------------------------

TEST(PictureSize, AreaAveragingThreeToTwo) {
    // Result pixel 0 covers source pixel 0 wholly and half of pixel 1, so the 2-D weights of the
    // top-left result pixel are 4 (0,0), 2 (1,0), 2 (0,1), 1 (1,1), out of 9.
    //   red:   200 at (0,0), 100 at (0,2)
    //   green: 90 at the centre, which every result pixel covers by 1/9
    //   blue:  255 at (1,0) and (2,0)
    const TPngImage source = ArgbPicture(3, 3, {0xFFC80000u, 0xFF0000FFu, 0xFF0000FFu,  //
                                            0xFF000000u, 0xFF005A00u, 0xFF000000u,  //
                                            0xFF640000u, 0xFF000000u, 0xFF000000u});
    const TPngImage result = ScaleDownByArea(source, 2);
    ExpectRgba(result, 2);
    EXPECT_EQ(Argb(result, 0, 0), 0xFF590A39u);  // red 800/9 = 88.9, green 10, blue 510/9 = 56.7
    EXPECT_EQ(Argb(result, 1, 0), 0xFF000AAAu);  // blue (2 + 4) * 255 / 9 = 170
    EXPECT_EQ(Argb(result, 0, 1), 0xFF2C0A00u);  // red 400/9 = 44.4
    EXPECT_EQ(Argb(result, 1, 1), 0xFF000A00u);
}

TEST(PictureSize, AreaAveragingWeighsPartlyCoveredPixels) {
    // 48 -> 20: a result pixel is 2.4 source pixels wide. Result column 0 covers source columns 0
    // and 1 wholly and 0.4 of column 2; result column 1 covers 0.6 of column 2, column 3 wholly
    // and 0.8 of column 4.
    //   red:  245 in source column 2, 100 in column 3 (every row)
    //   blue: 255 at source pixel (2,2) only, and at (47,47)
    std::vector<std::uint32_t> pixels(48 * 48, 0xFF000000u);
    for (int y = 0; y < 48; ++y) {
        pixels[static_cast<std::size_t>(y * 48 + 2)] = 0xFFF50000u;
        pixels[static_cast<std::size_t>(y * 48 + 3)] = 0xFF640000u;
    }
    pixels[2 * 48 + 2] |= 0xFFu;
    pixels[47 * 48 + 47] |= 0xFFu;
    const TPngImage result = ScaleDownByArea(ArgbPicture(48, 48, pixels), 20);
    ExpectRgba(result, 20);
    for (int y = 2; y < 20; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Argb(result, 0, y), 0xFF290000u);  // 245 * 0.4 / 2.4 = 40.8
        EXPECT_EQ(Argb(result, 1, y), 0xFF670000u);  // (245 * 0.6 + 100) / 2.4 = 102.9
        EXPECT_EQ(Argb(result, 2, y), 0xFF000000u);
    }
    // Blue of (2,2): covered 0.4 x 0.4, 0.6 x 0.4 and 0.6 x 0.6 by the result pixels around it.
    EXPECT_EQ(Argb(result, 0, 0), 0xFF290007u);  // 255 * 0.16 / 5.76 = 7.1
    EXPECT_EQ(Argb(result, 1, 0), 0xFF67000Bu);  // 255 * 0.24 / 5.76 = 10.6
    EXPECT_EQ(Argb(result, 0, 1), 0xFF29000Bu);
    EXPECT_EQ(Argb(result, 1, 1), 0xFF670010u);  // 255 * 0.36 / 5.76 = 15.9
    EXPECT_EQ(Argb(result, 2, 2), 0xFF000000u);
    // Blue of (47,47): wholly inside the last result pixel.
    EXPECT_EQ(Argb(result, 19, 19), 0xFF00002Cu);  // 255 / 5.76 = 44.3
    EXPECT_EQ(Argb(result, 18, 18), 0xFF000000u);
}

TEST(PictureSize, AreaAveragingIsPremultiplied) {
    struct Case {
        std::vector<std::uint32_t> pixels;  // 2 x 2
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        // Half-transparent red beside transparent green stays red; only the alpha thins.
        {{0x80FF0000u, 0x0000FF00u, 0x80FF0000u, 0x0000FF00u}, 0x40FF0000u},
        // Opaque red beside a third-opaque blue: red 255 * 510 / 680 = 191.25, blue 63.75.
        {{0xFFFF0000u, 0x550000FFu, 0xFFFF0000u, 0x550000FFu}, 0xAABF0040u},
        // Nothing visible: colour 0.
        {{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu}, 0x00000000u},
    };
    for (const Case& c : cases) {
        const TPngImage result = ScaleDownByArea(ArgbPicture(2, 2, c.pixels), 1);
        ExpectRgba(result, 1);
        EXPECT_EQ(Argb(result, 0, 0), c.expected) << std::hex << c.pixels[0] << " " << c.pixels[1];
    }
    // An alpha that rounds to 0 leaves no colour either.
    std::vector<std::uint32_t> faint(9, 0x00000000u);
    faint[4] = 0x01FF8040u;
    EXPECT_EQ(Argb(ScaleDownByArea(ArgbPicture(3, 3, faint), 1), 0, 0), 0x00000000u);
}

TEST(PictureSize, ScaledDownChoiceAveragesTheSmallestLargerPicture) {
    const std::vector<int> sizes = {16, 48, 32};
    const std::optional<TSizeChoice> choice = ChooseSourceSize(sizes, 20);
    ASSERT_TRUE(choice.has_value());
    ASSERT_EQ(choice->SourceSize, 32);
    const TPngImage result = PictureOfSize(Solid(32, 0x80336699u), *choice, 20);
    ExpectRgba(result, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(Argb(result, x, y), 0x80336699u) << x << "," << y;
}

// --- Centring ---------------------------------------------------------------------------------

TEST(PictureSize, CentredOnTransparentMarginsExtraPixelRightAndBottom) {
    const TPngImage source = ArgbPicture(2, 2, {0xFF112233u, 0xFF445566u, 0x80778899u, 0xFFAABBCCu});
    struct Case {
        int size;
        int offset;  // left and top margin; the rest is right and bottom
    };
    for (const Case& c : std::vector<Case>{{2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 2}}) {
        SCOPED_TRACE(c.size);
        const TPngImage result = CentreOnMargins(source, c.size);
        ExpectRgba(result, c.size);
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const int sx = x - c.offset, sy = y - c.offset;
                const bool inside = sx >= 0 && sx < 2 && sy >= 0 && sy < 2;
                EXPECT_EQ(Argb(result, x, y), inside ? Argb(source, sx, sy) : 0u) << x << "," << y;
            }
    }
}

TEST(PictureSize, CentredChoiceScalesThenCentres) {
    // 2 -> 7: blocks of 3 make 6, the margin of 1 goes right and bottom.
    const std::vector<int> sizes = {2};
    const std::optional<TSizeChoice> choice = ChooseSourceSize(sizes, 7);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->Method, TSizeMethod::Centred);
    EXPECT_EQ(choice->Factor, 3);
    const std::vector<std::uint32_t> pixels = {0xFF112233u, 0xFF445566u, 0x80778899u, 0xFFAABBCCu};
    const TPngImage result = PictureOfSize(ArgbPicture(2, 2, pixels), *choice, 7);
    ExpectRgba(result, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint32_t expected = x < 6 && y < 6 ? pixels[static_cast<std::size_t>(y / 3 * 2 + x / 3)] : 0u;
            EXPECT_EQ(Argb(result, x, y), expected) << x << "," << y;
        }
    // 16 -> 20: margins of 2 all round.
    const TPngImage wide = PictureOfSize(Solid(16, 0xFF00FF00u), TSizeChoice{16, TSizeMethod::Centred, 1}, 20);
    ExpectRgba(wide, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x < 18 && y >= 2 && y < 18;
            ASSERT_EQ(Argb(wide, x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }
}

// --- Source modes -----------------------------------------------------------------------------

TEST(PictureSize, ExactIsAnRgbaCopy) {
    const std::vector<std::uint32_t> pixels = {0xFF102030u, 0x80405060u, 0x01708090u, 0xC0A0B0C0u};
    const TPngImage result = PictureOfSize(ArgbPicture(2, 2, pixels), TSizeChoice{2, TSizeMethod::Exact, 1}, 2);
    ExpectRgba(result, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Argb(result, i % 2, i / 2), pixels[static_cast<std::size_t>(i)]) << i;
}

TEST(PictureSize, RgbSourcesBecomeRgbaOpaqueOrWithTheirTransparentColourCleared) {
    // 2 x 2 RGB sources without and with a transparent colour: (10, 20, 30) is transparent when
    // the source has one; (10, 22, 30) beside it is not.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> rows;
        bool transparent;
        std::array<std::uint32_t, 4> exact;  // the pixels, row by row
        std::uint32_t average;               // the whole source scaled to 1 x 1
    } cases[] = {
        {"opaque", {12, 21, 31, 200, 0, 0, 0, 200, 0, 0, 0, 200}, false,
         {0xFF0C151Fu, 0xFFC80000u, 0xFF00C800u, 0xFF0000C8u},
         0xFF35373Au},  // (212, 221, 231) / 4, rounded
        {"bit transparency", {10, 20, 30, 200, 0, 0, 10, 20, 30, 10, 22, 30}, true,
         {0x00000000u, 0xFFC80000u, 0x00000000u, 0xFF0A161Eu},
         0x80690B0Fu},  // the transparent colour adds nothing: (200 + 10, 0 + 22, 0 + 30) / 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPngImage source = RgbPicture(2, c.rows, c.transparent);
        ASSERT_FALSE(source.HasAlpha());
        ASSERT_EQ(source.TransparencyMode() == TPNGTransparencyMode::ptmBit, c.transparent);
        const TPngImage exact = PictureOfSize(source, TSizeChoice{2, TSizeMethod::Exact, 1}, 2);
        ExpectRgba(exact, 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Argb(exact, i % 2, i / 2), c.exact[static_cast<std::size_t>(i)]) << i;
        const TPngImage doubled = ScaleNearest(source, 2);
        ExpectRgba(doubled, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Argb(doubled, x, y), c.exact[static_cast<std::size_t>(y / 2 * 2 + x / 2)]) << x << "," << y;
        EXPECT_EQ(Argb(ScaleDownByArea(source, 1), 0, 0), c.average);
        const TPngImage centred = CentreOnMargins(source, 3);
        ExpectRgba(centred, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool inside = x < 2 && y < 2;  // an odd margin's extra pixel goes right and down
                EXPECT_EQ(Argb(centred, x, y), inside ? c.exact[static_cast<std::size_t>(y * 2 + x)] : 0u) << x << "," << y;
            }
    }
}

// --- Hostile input ----------------------------------------------------------------------------

TEST(PictureSize, UnusableSourcesGiveEmptyPictures) {
    const TPngImage empty;
    const TPngImage oblong = ArgbPicture(2, 1, {0xFF000000u, 0xFF000000u});
    for (const TPngImage* source : {&empty, &oblong}) {
        EXPECT_TRUE(ScaleNearest(*source, 2).Empty());
        EXPECT_TRUE(ScaleDownByArea(*source, 1).Empty());
        EXPECT_TRUE(CentreOnMargins(*source, 4).Empty());
        for (TSizeMethod m : {TSizeMethod::Exact, TSizeMethod::Multiple, TSizeMethod::ScaledDown, TSizeMethod::Centred}) {
            EXPECT_TRUE(PictureOfSize(*source, TSizeChoice{source->Width(), m, 1}, 2).Empty());
            EXPECT_TRUE(PictureOfSize(*source, TSizeChoice{source->Height(), m, 1}, 1).Empty());
        }
    }
    // A picture that is not the size the choice was made for (a size folder with wrong pictures),
    // even where the method could make the size from it.
    const TPngImage sixteen = Solid(16, 0xFF808080u);
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{24, TSizeMethod::ScaledDown, 1}, 12).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{8, TSizeMethod::Multiple, 2}, 32).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{20, TSizeMethod::Exact, 1}, 16).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{12, TSizeMethod::Centred, 1}, 20).Empty());
    EXPECT_FALSE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Exact, 1}, 16).Empty());
}

TEST(PictureSize, ChoicesThatDoNotMakeTheSizeGiveEmptyPictures) {
    const TPngImage sixteen = Solid(16, 0xFF808080u);
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Exact, 1}, 20).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Multiple, 2}, 48).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Multiple, 0}, 16).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Multiple, -2}, 32).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::ScaledDown, 1}, 20).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Centred, 2}, 20).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Centred, 0}, 20).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, static_cast<TSizeMethod>(77), 1}, 16).Empty());
    // A factor so large that side x factor overflows an int.
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Multiple, 0x10000001}, 16).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Centred, 0x10000001}, 32).Empty());
    EXPECT_EQ(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Multiple, 2}, 32).Width(), 32);
    EXPECT_EQ(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Centred, 2}, 33).Width(), 33);
}

TEST(PictureSize, SizesOutOfRangeGiveEmptyPictures) {
    const int max = static_cast<int>(kMaxPngSide);
    const TPngImage sixteen = Solid(16, 0xFF808080u);
    EXPECT_TRUE(ScaleNearest(sixteen, 0).Empty());
    EXPECT_TRUE(ScaleNearest(sixteen, -1).Empty());
    EXPECT_TRUE(ScaleNearest(sixteen, max / 16 + 1).Empty());
    EXPECT_TRUE(ScaleNearest(sixteen, 0x7FFFFFFF).Empty());
    EXPECT_EQ(ScaleNearest(sixteen, max / 16).Width(), max);
    EXPECT_TRUE(ScaleDownByArea(sixteen, 0).Empty());
    EXPECT_TRUE(ScaleDownByArea(sixteen, -8).Empty());
    EXPECT_TRUE(ScaleDownByArea(sixteen, 17).Empty());  // not a scaling down
    EXPECT_EQ(Argb(ScaleDownByArea(sixteen, 16), 15, 15), 0xFF808080u);
    EXPECT_TRUE(CentreOnMargins(sixteen, 15).Empty());
    EXPECT_TRUE(CentreOnMargins(sixteen, 0).Empty());
    EXPECT_TRUE(CentreOnMargins(sixteen, max + 1).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Centred, 1}, max + 1).Empty());
    EXPECT_TRUE(PictureOfSize(sixteen, TSizeChoice{16, TSizeMethod::Centred, 1}, -1).Empty());
    // A picture larger than any decodable one.
    const TPngImage huge = TPngImage::CreateBlank(max + 1, max + 1);
    EXPECT_TRUE(ScaleDownByArea(huge, 16).Empty());
    EXPECT_TRUE(PictureOfSize(huge, TSizeChoice{max + 1, TSizeMethod::ScaledDown, 1}, 16).Empty());
}

}  // namespace
}  // namespace pv
