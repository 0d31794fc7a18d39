// Overlay arithmetic and the pixels of alpha and mask icons.
#include <gtest/gtest.h>

#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "iconsets/png_icon.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

using test::ArgbPicture;

// Decodes through the real loader; a failed load records a non-fatal test failure but still
// returns the image.
TPngImage Load(const std::vector<std::uint8_t>& png) {
    TPngImage image;
    EXPECT_TRUE(image.LoadFromBytes(png));
    return image;
}

// A 3 x 1 RGB picture with (10, 20, 30) marked transparent, and pixels that differ from it.
TPngImage BitTransparent(std::vector<std::uint8_t> rgbRows) {
    test::TPngLayout s;
    // Width is the byte count divided by three bytes per pixel, and height stays 1.
    s.width = static_cast<std::uint32_t>(rgbRows.size() / 3);
    s.colorType = kPngRgb;
    s.rows = std::move(rgbRows);
    // Three 16-bit tRNS samples, 10, 20 and 30, name the transparent colour at depth 8.
    s.trns = {0, 10, 0, 20, 0, 30};
    s.writeTrns = true;
    return Load(test::WritePng(s));
}

TEST(Overlay, WorkedExamples) {
    struct Case {
        std::uint32_t base, overlay;  // 0xAARRGGBB
        TColor color;
        std::uint8_t alpha;
    };
    // Partial cases match (base * baseAlpha + overlay * overlayAlpha) / (baseAlpha + overlayAlpha)
    // per channel, truncated. For red under blue at 128: 255 * 255 / 383 = 169 and 255 * 128 / 383
    // = 85. Alpha matches CombineAlpha: 100 and 100 give 100 + 155 * 100 / 255 = 160. An opaque
    // overlay replaces the colour and a zero-alpha overlay leaves it, whatever the base alpha.
    const std::vector<Case> cases = {
        {0xFFFF0000u, 0x800000FFu, MakeColor(169, 0, 85), 255},
        {0x00123456u, 0xC80000FFu, MakeColor(0, 0, 255), 200},
        {0x00FFFFFFu, 0xC80000FFu, MakeColor(0, 0, 255), 200},
        {0x64000000u, 0x64FFFFFFu, MakeColor(127, 127, 127), 160},
        {0x40ABCDEFu, 0xFF102030u, MakeColor(0x10, 0x20, 0x30), 255},
        {0x00ABCDEFu, 0xFF102030u, MakeColor(0x10, 0x20, 0x30), 255},
        {0x40ABCDEFu, 0x00102030u, MakeColor(0xAB, 0xCD, 0xEF), 0x40},
        {0xFFABCDEFu, 0x00102030u, MakeColor(0xAB, 0xCD, 0xEF), 0xFF},
        {0x32604020u, 0x01808080u, MakeColor(96, 65, 33), 50},
    };
    for (const Case& c : cases) {
        // Both pictures are 1 x 1 at offset (0, 0) with scale 255, so each case checks one mixed
        // pixel; the result is expected to be RGBA whatever the inputs.
        const auto result = OverlayPng(ArgbPicture(1, 1, {c.base}), ArgbPicture(1, 1, {c.overlay}), 0, 0, 255);
        ASSERT_EQ(result->Width(), 1);
        EXPECT_EQ(result->Pixel(0, 0), c.color) << std::hex << c.base << " under " << c.overlay;
        EXPECT_EQ(result->AlphaScanline(0)[0], c.alpha) << std::hex << c.base << " under " << c.overlay;
        EXPECT_EQ(result->ColorType(), kPngRgbAlpha);
    }
}

TEST(Overlay, ScaleOverlayAlpha) {
    // The expected values fit 255 - (255 - alpha) * scale / 255, truncated: (128, 128) gives 255 -
    // 63 = 192. Scale 0 makes every overlay pixel count as opaque, and scale 255 leaves its alpha
    // as it is.
    EXPECT_EQ(ScaleOverlayAlpha(128, 128), 192);
    EXPECT_EQ(ScaleOverlayAlpha(0, 128), 127);
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(ScaleOverlayAlpha(static_cast<std::uint8_t>(g), 0), 255) << g;
        EXPECT_EQ(ScaleOverlayAlpha(static_cast<std::uint8_t>(g), 255), g) << g;
    }
    // The scale reaches the result: alpha-0 overlay at scale 128 weighs 127.
    const auto r = OverlayPng(ArgbPicture(1, 1, {0xFF000000u}), ArgbPicture(1, 1, {0x00FFFFFFu}), 0, 0, 128);
    EXPECT_EQ(r->Pixel(0, 0), MakeColor(84, 84, 84));  // (0 * 255 + 255 * 127) / 382
}

TEST(Overlay, CombinedAlphaStaysInRangeAndGrows) {
    // All 65536 pairs are checked against e + (255 - e) * h / 255, which never falls below the
    // base alpha and reaches 255 only when one side is 255.
    for (int e = 0; e < 256; ++e)
        for (int h = 0; h < 256; ++h) {
            const int a = CombineAlpha(static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(h));
            ASSERT_GE(a, e);
            ASSERT_LE(a, 255);
            ASSERT_EQ(a, e + (255 - e) * h / 255);
        }
}

TEST(Overlay, SmallerOverlayChangesOnlyItsArea) {
    std::vector<std::uint32_t> base(16);
    // Every base pixel differs, with alpha 0x10 + i, red 255 and blue i, so a pixel taken from the
    // wrong place shows.
    for (int i = 0; i < 16; ++i) base[i] = (static_cast<std::uint32_t>(0x10 + i) << 24) | 0xFF0000u | i;
    const auto r = OverlayPng(ArgbPicture(4, 4, base), ArgbPicture(2, 2, std::vector<std::uint32_t>(4, 0xFF0000FFu)), 1, 2, 255);
    ASSERT_EQ(r->Width(), 4);
    ASSERT_EQ(r->Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The 2 x 2 overlay at x 1, y 2 covers columns 1 and 2 of rows 2 and 3; being opaque,
            // it replaces those pixels, and the rest keep their base colour and alpha.
            const bool under = x >= 1 && x < 3 && y >= 2 && y < 4;
            const std::uint32_t b = base[static_cast<std::size_t>(y * 4 + x)];
            EXPECT_EQ(r->Pixel(x, y), under ? MakeColor(0, 0, 255) : MakeColor(255, 0, static_cast<std::uint8_t>(b)))
                << x << "," << y;
            EXPECT_EQ(r->AlphaScanline(y)[x], under ? 255 : b >> 24) << x << "," << y;
        }
}

TEST(Overlay, LargerOverlayIsCutToTheBase) {
    std::vector<std::uint32_t> big(25);
    // Overlay pixel (x, y) has blue 5 * y + x, so the blue in the result names which overlay pixel
    // landed there.
    for (int i = 0; i < 25; ++i) big[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    const TPngImage base = ArgbPicture(2, 2, std::vector<std::uint32_t>(4, 0xFF808080u));
    auto r = OverlayPng(base, ArgbPicture(5, 5, big), 0, 0, 255);
    // The result takes the base's 2 x 2 size, and overlay parts past it are dropped.
    ASSERT_EQ(r->Width(), 2);
    ASSERT_EQ(r->Height(), 2);
    EXPECT_EQ(r->Pixel(1, 1), MakeColor(0, 0, 6));  // overlay pixel (1, 1)
    // A negative offset shifts the overlay up and left.
    r = OverlayPng(base, ArgbPicture(5, 5, big), -2, -1, 255);
    EXPECT_EQ(r->Pixel(0, 0), MakeColor(0, 0, 7));   // overlay (2, 1)
    EXPECT_EQ(r->Pixel(1, 1), MakeColor(0, 0, 13));  // overlay (3, 2)
    // Far outside: the base unchanged.
    r = OverlayPng(base, ArgbPicture(5, 5, big), 1 << 30, -(1 << 30), 255);
    EXPECT_EQ(r->Pixel(1, 1), MakeColor(128, 128, 128));
}

TEST(Overlay, BaseWithoutAlphaOrTransparentColourIsOpaque) {
    test::TPngLayout s;
    s.width = 2;
    s.colorType = kPngRgb;
    s.rows = {0, 0, 0, 200, 100, 0};
    const TPngImage base = Load(test::WritePng(s));
    ASSERT_FALSE(base.HasAlpha());
    // Overlay pixel 1 has alpha 0 and leaves the base pixel; pixel 0 mixes white at weight 128
    // into black.
    const auto r = OverlayPng(base, ArgbPicture(2, 1, {0x80FFFFFFu, 0x00FFFFFFu}), 0, 0, 255);
    EXPECT_EQ(r->Pixel(0, 0), MakeColor(85, 85, 85));  // 255 * 128 / 383: weighted by base alpha 255
    // A base with no alpha counts as alpha 255, so the result stays opaque.
    EXPECT_EQ(r->AlphaScanline(0)[0], 255);
    EXPECT_EQ(r->Pixel(1, 0), MakeColor(200, 100, 0));
    EXPECT_EQ(r->AlphaScanline(0)[1], 255);
}

TEST(Overlay, TransparentColoursOfBaseAndOverlay) {
    // Base pixel 0 has the transparent colour (alpha 0); the overlay is bit-transparent too.
    const TPngImage base = BitTransparent({10, 20, 30, 10, 20, 31, 10, 20, 30});
    // Overlay pixels 0 and 1 match its transparent colour and leave the base. Pixel 2 is opaque
    // grey and replaces base pixel 2, which was itself transparent.
    const TPngImage overlay = BitTransparent({10, 20, 30, 10, 20, 30, 200, 200, 200});
    const auto r = OverlayPng(base, overlay, 0, 0, 255);
    EXPECT_EQ(r->AlphaScanline(0)[0], 0);  // transparent under a transparent overlay pixel
    EXPECT_EQ(r->AlphaScanline(0)[1], 255);
    EXPECT_EQ(r->Pixel(1, 0), MakeColor(10, 20, 31));
    EXPECT_EQ(r->AlphaScanline(0)[2], 255);
    EXPECT_EQ(r->Pixel(2, 0), MakeColor(200, 200, 200));
}

TEST(AlphaIcon, BottomUpRowsOfBlueGreenRedAlpha) {
    // Rows: top red, middle green (half transparent), bottom blue.
    const TPngImage image = ArgbPicture(2, 3, {0xFFFF0000u, 0xFFFF0001u, 0x8000FF00u, 0x8000FF00u, 0x010000FFu, 0x000000FFu});
    // Four bytes per pixel in B, G, R, A order with the picture's bottom row first; 0xFFFF0001
    // becomes 1, 0, 255, 255.
    const auto bits = AlphaIconPixels(image);
    ASSERT_EQ(bits.size(), 2u * 3u * 4u);
    const std::vector<std::uint8_t> expected = {
        255, 0, 0, 1,   255, 0, 0, 0,    // memory row 0: the picture's bottom row
        0, 255, 0, 128, 0, 255, 0, 128,  // middle
        0, 0, 255, 255, 1, 0, 255, 255,  // last memory row: the picture's top row
    };
    EXPECT_EQ(bits, expected);
}

TEST(AlphaIcon, PictureWithoutTransparencyHasZeroAlphaAndShowsOpaque) {
    test::TPngLayout s;
    s.width = 2;
    s.colorType = kPngRgb;
    s.rows = {1, 2, 3, 4, 5, 6};
    const TPngImage image = Load(test::WritePng(s));
    const auto bits = AlphaIconPixels(image);
    // B, G, R order with alpha byte 0 for every pixel, since this picture has no alpha rows.
    EXPECT_EQ(bits, (std::vector<std::uint8_t>{3, 2, 1, 0, 6, 5, 4, 0}));

    // Clears the icon store and builder counters, so the handle below refers only to this icon.
    fake::ResetIconFakes();
    fake::ResetIconBuilder();
    TIcon icon(PngToAlphaIcon(image));
    const fake::FakePicture* p = fake::IconStore().Picture(icon.Handle());
    ASSERT_NE(p, nullptr);
    // The built icon is still expected to be opaque, so an all-zero alpha byte here does not mean
    // fully transparent.
    EXPECT_EQ(p->argb, (std::vector<std::uint32_t>{0xFF010203u, 0xFF040506u}));
}

TEST(Icons, BitTransparentPixelsInBothWays) {
    // Only the exact transparent colour is transparent; a difference in any one channel is opaque.
    const TPngImage image = BitTransparent({10, 20, 30, 11, 20, 30, 10, 21, 30, 10, 20, 29});
    const auto bits = AlphaIconPixels(image);
    const auto masked = MaskedIconPixels(image, clNone);
    const std::vector<std::uint8_t> alpha = {0, 255, 255, 255};
    const std::vector<std::uint8_t> mask = {1, 0, 0, 0};
    // Alpha sits in byte 3 of each 4-byte pixel; the mask holds 1 where the pixel is transparent.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(bits[static_cast<std::size_t>(x) * 4 + 3], alpha[static_cast<std::size_t>(x)]) << x;
        EXPECT_EQ(masked.Mask[static_cast<std::size_t>(x)], mask[static_cast<std::size_t>(x)]) << x;
    }
    EXPECT_EQ(masked.Color[0], 0u);  // nothing is drawn through a transparent mask pixel
    // 0x0B, 0x14 and 0x1E are 11, 20 and 30, packed as 0x00RRGGBB.
    EXPECT_EQ(masked.Color[1], 0x000B141Eu);
}

TEST(MaskedIcon, OnlyAlphaZeroIsTransparent) {
    const TPngImage image = ArgbPicture(4, 1, {0x00FF0000u, 0x01FF0000u, 0x80FF0000u, 0xFFFF0000u});
    // The expected colours match picture * a / 255 + background * (255 - a) / 255: alpha 0x80
    // gives red 128 and blue 127, alpha 1 gives red 1 and blue 254. The alpha-0 pixel is masked
    // and its colour is 0.
    const auto m = MaskedIconPixels(image, MakeColor(0, 0, 255));  // blue background
    EXPECT_EQ(m.Mask, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    // Colours are the picture blended over the background, as 0x00RRGGBB.
    EXPECT_EQ(m.Color, (std::vector<std::uint32_t>{0x000000u, 0x0100FEu, 0x80007Fu, 0xFF0000u}));
    // No colour counts as black.
    EXPECT_EQ(MaskedIconPixels(image, clNone).Color[2], 0x800000u);
}

TEST(MaskedIcon, PictureWithoutTransparencyIsOpaque) {
    test::TPngLayout s;
    s.width = 2;
    s.colorType = kPngRgb;
    s.rows = {1, 2, 3, 4, 5, 6};
    const auto m = MaskedIconPixels(Load(test::WritePng(s)), clNone);
    // With no alpha and no tRNS every mask byte is 0 and the colours come through unchanged.
    EXPECT_EQ(m.Mask, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(m.Color, (std::vector<std::uint32_t>{0x010203u, 0x040506u}));
}

// Resets both fakes before each test; `builder` refers to the shared fake, whose counters and
// flags show what PngToIcon asked of it.
class PngToIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetIconFakes();
        fake::ResetIconBuilder();
    }
    fake::FakeIconBuilder& builder = fake::IconBuilderStore();
};

TEST_F(PngToIconTest, CommonControlsVersionChoosesTheWay) {
    const TPngImage image = ArgbPicture(1, 1, {0x80FF0000u});
    struct Case {
        std::uint32_t version;
        bool alpha;
    };
    // Values below 0x60000 are expected to take the masked path and 0x60000 and above the alpha
    // path. SetUp is called again so each case starts with zeroed counters.
    for (const Case c : std::vector<Case>{{0, false}, {0x50082, false}, {0x5FFFF, false}, {0x60000, true}, {0x6000A, true}}) {
        SetUp();
        builder.comCtlVersion = c.version;
        TIcon icon(PngToIcon(image, clNone));
        ASSERT_FALSE(icon.Empty()) << std::hex << c.version;
        EXPECT_EQ(builder.alphaIcons, c.alpha ? 1 : 0) << std::hex << c.version;
        EXPECT_EQ(builder.maskedIcons, c.alpha ? 0 : 1) << std::hex << c.version;
        // Alpha keeps the graded transparency; the mask way makes it opaque.
        EXPECT_EQ(fake::IconStore().Picture(icon.Handle())->argb[0] >> 24, c.alpha ? 0x80u : 0xFFu);
    }
}

TEST_F(PngToIconTest, EmptyImageOrRefusalGivesNoIcon) {
    // An empty image gives handle 0 without reaching the builder, as the zero counters show; with
    // `fail` set, even a valid picture gives 0.
    EXPECT_EQ(PngToIcon(TPngImage{}, clNone), 0u);
    EXPECT_EQ(PngToMaskedIcon(TPngImage{}, clNone), 0u);
    EXPECT_EQ(builder.alphaIcons + builder.maskedIcons, 0);
    builder.fail = true;
    EXPECT_EQ(PngToIcon(ArgbPicture(1, 1, {0xFF000000u}), clNone), 0u);
}

TEST_F(PngToIconTest, PaletteWithGradedTransparencyKeepsIt) {
    test::TPngLayout s;
    s.width = 3;
    s.colorType = kPngPalette;
    s.palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
    s.trns = {0, 100, 255};
    s.writeTrns = true;
    s.rows = {0, 1, 2};
    // Entry 1's alpha 100 (0x64) is neither 0 nor 255, and the icon keeps it, along with full
    // transparency for entry 0 and opacity for entry 2.
    TIcon icon(PngToIcon(Load(test::WritePng(s)), clNone));
    const fake::FakePicture* p = fake::IconStore().Picture(icon.Handle());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->argb, (std::vector<std::uint32_t>{0x00000000u, 0x64FFFFFFu, 0xFF000000u}));
}

}  // namespace
}  // namespace pv
