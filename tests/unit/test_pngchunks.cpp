// The PNG chunk reader and loading decoded pictures (libspng underneath).
#include <gtest/gtest.h>

#include <functional>

#include "iconsets/png_chunks.h"
#include "iconsets/png_image.h"
#include "platform/png.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

using test::PutBe32;
using test::TPngLayout;
using test::WritePng;

// Walks the chunks from just past the 8-byte signature, skipping 12 + length bytes each time
// (length, type, CRC). It returns where the chunk starts, at its length field, so start + 8 is its
// first data byte; a missing chunk records a test failure and returns 0.
std::size_t ChunkOffset(const std::vector<std::uint8_t>& png, const char* type) {
    std::size_t pos = 8;
    while (pos + 8 <= png.size()) {
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(pos + 4))) return pos;
        // The first byte is widened to size_t before shifting, and the four bytes form the
        // big-endian chunk length.
        const std::size_t len = (std::size_t{png[pos]} << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        pos += 12 + len;
    }
    ADD_FAILURE() << "no chunk " << type;
    return 0;
}

// A 4 x 1 palette picture at 2 bits per index, so one byte holds all pixels; entries 0 and 1 are
// both black, so only alpha tells them apart.
TPngLayout PaletteSpec() {
    TPngLayout s;
    s.width = 4;
    s.height = 1;
    s.bitDepth = 2;
    s.colorType = kPngPalette;
    s.palette = {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    s.rows = {0b00011011};  // indices 0, 1, 2, 3
    return s;
}

TEST(PngChunks, ReadsHeaderPaletteAndTransparency) {
    TPngLayout s = PaletteSpec();
    // Three alpha values for four entries, because tRNS may be shorter than the palette.
    s.trns = {0, 255, 128};
    s.writeTrns = true;
    TPngChunkInfo info;
    ASSERT_EQ(ReadPngChunks(WritePng(s), info), TPngChunkError::None);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 1u);
    EXPECT_EQ(info.BitDepth, 2);
    EXPECT_EQ(info.ColorType, kPngPalette);
    ASSERT_EQ(info.Palette.size(), 4u);
    EXPECT_EQ(info.Palette[2], (std::array<std::uint8_t, 3>{255, 0, 0}));
    EXPECT_TRUE(info.HasTransparency);
    EXPECT_EQ(info.PaletteAlpha, (std::vector<std::uint8_t>{0, 255, 128}));

    // A default 1 x 1 layout turned into 16-bit RGB: one pixel is 6 bytes, and tRNS holds three
    // 16-bit samples.
    TPngLayout rgb;
    rgb.colorType = kPngRgb;
    rgb.bitDepth = 16;
    rgb.rows.assign(6, 0);
    rgb.trns = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    rgb.writeTrns = true;
    ASSERT_EQ(ReadPngChunks(WritePng(rgb), info), TPngChunkError::None);
    // Each sample is read from two big-endian bytes: 0x12, 0x34 become 0x1234.
    EXPECT_EQ(info.TransparentSample, (std::array<std::uint16_t, 3>{0x1234, 0x5678, 0x9ABC}));
}

TEST(PngChunks, RefusesBrokenFiles) {
    const auto good = test::SolidPng(2, 2, 0xFF102030u);
    // In a WritePng file IHDR starts at 8, and ihdr + 25 (8 header + 13 data + 4 CRC) is where the
    // next chunk's length field begins.
    const std::size_t ihdr = ChunkOffset(good, "IHDR");
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        TPngChunkError expected;
    };
    // Each case breaks one thing in a copy of the good file. ihdr + 8 is the first IHDR data byte,
    // ihdr + 27 is the third byte of the next chunk's length, and ihdr + 29 is its first type
    // letter. Setting that length byte to 0x7F asks for far more bytes than remain; setting the
    // top bit of the length gives a value over 2^31.
    const std::vector<Case> cases = {
        {"signature", [](auto& p) { p[1] = 'Q'; }, TPngChunkError::Signature},
        {"empty file", [](auto& p) { p.clear(); }, TPngChunkError::Signature},
        {"IHDR checksum", [&](auto& p) { p[ihdr + 8] ^= 1; }, TPngChunkError::Crc},
        {"cut after IHDR", [&](auto& p) { p.resize(ihdr + 25); }, TPngChunkError::Truncated},
        {"chunk longer than the file", [&](auto& p) { p[ihdr + 25 + 2] = 0x7F; }, TPngChunkError::Truncated},
        {"chunk length over 2^31", [&](auto& p) { p[ihdr + 25] = 0x80; }, TPngChunkError::BadChunk},
        {"type not letters", [&](auto& p) { p[ihdr + 25 + 4] = '1'; }, TPngChunkError::BadChunk},
    };
    // Each case spoils a fresh copy of `good`, so one case's damage never carries into the next.
    for (const auto& c : cases) {
        auto png = good;
        c.spoil(png);
        TPngChunkInfo info;
        EXPECT_EQ(ReadPngChunks(png, info), c.expected) << c.what;
    }
}

TEST(PngChunks, RefusesInvalidHeaderPaletteAndTransparency) {
    struct Case {
        const char* what;
        std::function<void(TPngLayout&)> edit;
        TPngChunkError expected;
    };
    // Fills `rows` with zeros of exactly the size the current layout needs, so only the header or
    // chunk under test is wrong; cases that change the size or colour type call it again after the
    // change.
    auto rows = [](TPngLayout& s) { s.rows.assign(test::RowBytes(s) * s.height, 0); };
    // Limits follow the header: 2-bit indices allow 4 palette entries, palette tRNS may not exceed
    // the entries, grey tRNS must be 2 bytes and RGB tRNS 6.
    const std::vector<Case> cases = {
        {"width 0", [&](TPngLayout& s) { s.width = 0; }, TPngChunkError::BadHeader},
        {"RGB of 4 bits", [&](TPngLayout& s) { s.colorType = kPngRgb; s.bitDepth = 4; }, TPngChunkError::BadHeader},
        {"palette of 16 bits", [&](TPngLayout& s) { s.colorType = kPngPalette; s.bitDepth = 16; }, TPngChunkError::BadHeader},
        {"colour type 5", [&](TPngLayout& s) { s.colorType = 5; }, TPngChunkError::BadHeader},
        {"wider than allowed", [&](TPngLayout& s) { s.width = kMaxPngSide + 1; rows(s); }, TPngChunkError::TooLarge},
        {"higher than allowed", [&](TPngLayout& s) { s.height = kMaxPngSide + 1; rows(s); }, TPngChunkError::TooLarge},
        {"palette image without PLTE", [&](TPngLayout& s) { s.colorType = kPngPalette; rows(s); }, TPngChunkError::BadPalette},
        {"PLTE in a grey image", [&](TPngLayout& s) { s.colorType = kPngGrey; s.palette = {{1, 2, 3}}; rows(s); }, TPngChunkError::BadPalette},
        {"more entries than 2^depth", [&](TPngLayout& s) { s = PaletteSpec(); s.palette.resize(5); }, TPngChunkError::BadPalette},
        {"tRNS longer than the palette", [&](TPngLayout& s) { s = PaletteSpec(); s.trns.assign(5, 0); s.writeTrns = true; }, TPngChunkError::BadTransparency},
        {"empty tRNS", [&](TPngLayout& s) { s = PaletteSpec(); s.writeTrns = true; }, TPngChunkError::BadTransparency},
        {"grey tRNS of 6 bytes", [&](TPngLayout& s) { s.colorType = kPngGrey; rows(s); s.trns.assign(6, 0); s.writeTrns = true; }, TPngChunkError::BadTransparency},
        {"RGB tRNS of 2 bytes", [&](TPngLayout& s) { s.colorType = kPngRgb; rows(s); s.trns.assign(2, 0); s.writeTrns = true; }, TPngChunkError::BadTransparency},
    };
    // Every case starts from a valid 2 x 2 8-bit RGBA layout, and some edits then replace it whole
    // with PaletteSpec.
    for (const auto& c : cases) {
        TPngLayout s;
        s.width = 2;
        s.height = 2;
        rows(s);
        c.edit(s);
        TPngChunkInfo info;
        EXPECT_EQ(ReadPngChunks(WritePng(s), info), c.expected) << c.what;
    }
}

TEST(PngChunks, EveryTruncationIsRefused) {
    TPngLayout s = PaletteSpec();
    // Two alpha values, so the file holds IHDR, PLTE, tRNS, IDAT and IEND.
    s.trns = {0, 128};
    s.writeTrns = true;
    const auto png = WritePng(s);
    const std::size_t idat = ChunkOffset(png, "IDAT");
    // Up to the image data chunk's header the reader needs every byte.
    for (std::size_t n = 0; n < idat + 12; ++n) {
        TPngChunkInfo info;
        // A span over the first n bytes of the one file gives every prefix, from empty upward.
        EXPECT_NE(ReadPngChunks(std::span(png.data(), n), info), TPngChunkError::None) << n;
    }
}

TEST(PngChunks, SamplesScaleTo8Bits) {
    struct Case {
        std::uint16_t sample;
        std::uint8_t depth, expected;
    };
    // The expected values match sample * 255 / (2^depth - 1): 2 at 2 bits gives 170 and 7 at 4
    // bits gives 119, while 16-bit samples keep their high byte, so 0xABCD gives 0xAB.
    for (const Case& c : std::vector<Case>{{1, 1, 255}, {0, 1, 0}, {2, 2, 170}, {3, 2, 255}, {7, 4, 119},
                                           {15, 4, 255}, {200, 8, 200}, {0xABCD, 16, 0xAB}}) {
        EXPECT_EQ(PngSampleTo8(c.sample, c.depth), c.expected) << c.sample << "@" << int(c.depth);
    }
}

// --- Loading ------------------------------------------------------------------------------------

TEST(PngImage, LoadsRgbaWithItsAlphaRows) {
    // Alphas 0xFF, 0x80, 0x00 and 0x01: colours come back without alpha, and alpha is read from
    // its own rows.
    const auto png = test::RgbaPng(2, 2, {0xFF112233u, 0x80445566u, 0x00778899u, 0x01AABBCCu});
    TPngImage image;
    ASSERT_TRUE(image.LoadFromBytes(png));
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.ColorType(), kPngRgbAlpha);
    EXPECT_TRUE(image.HasAlpha());
    // The 0x80 and 0x01 alphas are neither 0 nor 255, and partial mode is expected.
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmPartial);
    EXPECT_EQ(image.Pixel(0, 0), MakeColor(0x11, 0x22, 0x33));
    EXPECT_EQ(image.Pixel(1, 0), MakeColor(0x44, 0x55, 0x66));
    EXPECT_EQ(image.Pixel(1, 1), MakeColor(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(image.AlphaScanline(0)[1], 0x80);
    EXPECT_EQ(image.AlphaScanline(1)[0], 0x00);
    EXPECT_EQ(image.AlphaScanline(1)[1], 0x01);
}

TEST(PngImage, TransparentColourOfGreyAndRgbImages) {
    TPngLayout rgb;
    rgb.width = 2;
    rgb.colorType = kPngRgb;
    rgb.rows = {1, 2, 3, 4, 5, 6};
    TPngImage image;
    ASSERT_TRUE(image.LoadFromBytes(WritePng(rgb)));
    EXPECT_FALSE(image.HasAlpha());
    // Without tRNS an RGB picture gets no alpha rows at all, so the scanline pointer is null.
    EXPECT_EQ(image.AlphaScanline(0), nullptr);
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmNone);
    EXPECT_EQ(image.TransparentColor(), clNone);

    // The 16-bit samples 0x0004, 0x0005 and 0x0006 name the colour (4, 5, 6); one transparent
    // colour gives bit mode and still no alpha rows.
    rgb.trns = {0, 4, 0, 5, 0, 6};
    rgb.writeTrns = true;
    ASSERT_TRUE(image.LoadFromBytes(WritePng(rgb)));
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmBit);
    EXPECT_EQ(image.TransparentColor(), MakeColor(4, 5, 6));
    EXPECT_FALSE(image.HasAlpha());

    TPngLayout grey;  // 2-bit grey: samples 0..3 stretch to 0, 85, 170, 255
    grey.width = 4;
    grey.colorType = kPngGrey;
    grey.bitDepth = 2;
    grey.rows = {0b00011011};
    // Grey sample 2 is the transparent one, and it is reported stretched, as 170 grey.
    grey.trns = {0, 2};
    grey.writeTrns = true;
    ASSERT_TRUE(image.LoadFromBytes(WritePng(grey)));
    EXPECT_EQ(image.Pixel(1, 0), MakeColor(85, 85, 85));
    EXPECT_EQ(image.Pixel(2, 0), MakeColor(170, 170, 170));
    EXPECT_EQ(image.TransparentColor(), MakeColor(170, 170, 170));
}

TEST(PngImage, PaletteTransparencyIsTakenPerPixel) {
    // Entries 0 and 1 share their colour but not their alpha; entry 2 is half transparent and
    // entry 3 lies beyond the tRNS chunk, so it is opaque.
    TPngLayout s = PaletteSpec();
    s.trns = {0, 255, 128};
    s.writeTrns = true;
    TPngImage image;
    ASSERT_TRUE(image.LoadFromBytes(WritePng(s)));
    EXPECT_EQ(image.ColorType(), kPngPalette);
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmPartial);
    const std::uint8_t* a = image.AlphaScanline(0);
    EXPECT_EQ((std::vector<std::uint8_t>(a, a + 4)), (std::vector<std::uint8_t>{0, 255, 128, 255}));
    EXPECT_EQ(image.Pixel(2, 0), MakeColor(255, 0, 0));
    EXPECT_EQ(image.Pixel(3, 0), MakeColor(0, 255, 0));

    s.trns = {255, 0};  // only fully transparent or opaque entries
    ASSERT_TRUE(image.LoadFromBytes(WritePng(s)));
    // The reported colour is entry 1's black, while the alpha row still holds per-pixel values.
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmBit);
    EXPECT_EQ(image.TransparentColor(), MakeColor(0, 0, 0));
    a = image.AlphaScanline(0);
    EXPECT_EQ((std::vector<std::uint8_t>(a, a + 4)), (std::vector<std::uint8_t>{255, 0, 255, 255}));

    // The same palette file without tRNS has no alpha rows and no transparency.
    s.writeTrns = false;
    ASSERT_TRUE(image.LoadFromBytes(WritePng(s)));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmNone);
}

TEST(PngImage, SixteenBitSamplesKeepTheirHighByte) {
    TPngLayout s;
    s.colorType = kPngGreyAlpha;
    s.bitDepth = 16;
    // One grey-alpha pixel at 16 bits, grey 0xABCD and alpha 0x7FFF, each reduced to its high
    // byte.
    s.rows = {0xAB, 0xCD, 0x7F, 0xFF};
    TPngImage image;
    ASSERT_TRUE(image.LoadFromBytes(WritePng(s)));
    EXPECT_EQ(image.Pixel(0, 0), MakeColor(0xAB, 0xAB, 0xAB));
    EXPECT_EQ(image.AlphaScanline(0)[0], 0x7F);
}

TEST(PngImage, BrokenFilesLeaveTheImageEmpty) {
    TPngImage image;
    // A load that succeeds first, so the checks below show that a failed load clears an image that
    // already held pixels.
    ASSERT_TRUE(image.LoadFromBytes(test::SolidPng(3, 3, 0xFFFFFFFFu)));

    auto badData = test::SolidPng(3, 3, 0xFFFFFFFFu);
    // ChunkOffset + 8 is the first IDAT data byte, the first byte of the zlib header.
    badData[ChunkOffset(badData, "IDAT") + 8] = 0x12;  // not a zlib header
    TPngLayout outside = PaletteSpec();
    // The row still holds indices 2 and 3, which now lie past the two-entry palette.
    outside.palette.resize(2);  // indices 2 and 3 lie outside the palette
    TPngLayout shortData;
    shortData.width = 4;
    shortData.height = 4;
    // 4 bytes per pixel times 4 pixels is 16 bytes per row, so 32 bytes is two rows, and WritePng
    // writes only those two.
    shortData.rows.assign(4 * 4 * 2, 0);  // half the rows the header promises

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
        {"zlib", badData}, {"index outside palette", WritePng(outside)}, {"short data", WritePng(shortData)},
        {"not a PNG", {'G', 'I', 'F', '8'}}};
    for (const auto& [what, bytes] : files) {
        EXPECT_FALSE(image.LoadFromBytes(bytes)) << what;
        // Each failure must leave the image empty with width 0, even though it held a 3 x 3
        // picture before.
        EXPECT_TRUE(image.Empty()) << what;
        EXPECT_EQ(image.Width(), 0) << what;
    }
}

}  // namespace
}  // namespace pv
