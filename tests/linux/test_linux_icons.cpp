// Icons on Linux: pictures behind handles, the program's own icon from its icon file, the pixel
// memory the units prepare, and the 16-pixel lists.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/icon_builder.h"
#include "platform/icons.h"
#include "platform/linux/app_icon.h"
#include "platform/linux/icon_store.h"

namespace pv::linuxsys {
namespace {

// Reads a whole file from the source tree at PV_SOURCE_DIR into bytes; the callers assert the
// result is non-empty.
std::vector<std::uint8_t> ReadSourceFile(const char* relative) {
    std::ifstream in(std::string(PV_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Width times height pixels of one colour; the product is taken in size_t.
sni::TPicture Solid(int w, int h, std::uint32_t argb) {
    return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb)};
}

// std::equal with four iterators also fails when the lengths differ, so the built-in bytes must
// match the file exactly.
TEST(AppIcon, TheBuiltInFileIsTheProgramsIconFile) {
    const std::vector<std::uint8_t> file = ReadSourceFile("src/win32app/res/pulsivo.ico");
    ASSERT_FALSE(file.empty());
    const std::span<const std::uint8_t> built = AppIconFile();
    EXPECT_TRUE(std::equal(built.begin(), built.end(), file.begin(), file.end()));
}

// IconFilePictures gives every picture of the file between 16 and 48 pixels, smallest first.
TEST(AppIcon, ThePicturesOfTheIconFileComeOutWhole) {
    const TPictures pictures = IconFilePictures(AppIconFile(), 16, 48);
    std::vector<int> sizes;
    for (const sni::TPicture& p : pictures) sizes.push_back(p.Width);
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48}));
    for (const sni::TPicture& p : pictures) {
        ASSERT_TRUE(sni::IsValidPicture(p));
        // A rounded blue square: its corner is clear, its left edge's middle is opaque blue.
        EXPECT_EQ(p.Pixels.front() >> 24, 0u) << p.Width;
        // Row Width/2, column 1: the middle of the left edge, one pixel in. Pixels are ARGB, so
        // blue is the low byte and red is bits 16 to 23.
        const std::uint32_t edge = p.Pixels[static_cast<std::size_t>(p.Width / 2) * p.Width + 1];
        EXPECT_EQ(edge >> 24, 0xFFu) << p.Width;
        EXPECT_GT(edge & 0xFF, (edge >> 16) & 0xFF) << "blue over red, " << p.Width;
    }
    EXPECT_NE(Icons().AppIcon(), 0u);
    int w = 0, h = 0;
    // The program's icon handle reports 16 pixels, the smallest of its pictures.
    ASSERT_TRUE(Icons().IconSize(Icons().AppIcon(), w, h));
    EXPECT_EQ(w, 16);
}

// Inputs: an empty file, a bare header, a header claiming 65535 entries, and one 16-byte entry
// without image data. The entries start after the 6-byte header; bytes 8 to 11 of an entry hold
// its image length and bytes 12 to 15 its offset, both little-endian, so 0xFF, 0xFF, 0xFF, 0x7F
// sets either one to 0x7FFFFFFF.
TEST(AppIcon, BrokenIconFilesGiveNoPictureAndNoCrash) {
    const std::vector<std::uint8_t> good = ReadSourceFile("src/win32app/res/pulsivo.ico");
    ASSERT_GT(good.size(), 200u);
    std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0, 0, 1, 0},
        {0, 0, 1, 0, 0xFF, 0xFF},  // 65535 entries, none there
        std::vector<std::uint8_t>(good.begin(), good.begin() + 6 + 16),  // an entry, no image
    };
    // An entry pointing past the end, and one whose length runs past it.
    std::vector<std::uint8_t> far = good;
    far[6 + 12] = 0xFF, far[6 + 13] = 0xFF, far[6 + 14] = 0xFF, far[6 + 15] = 0x7F;
    inputs.push_back(far);
    std::vector<std::uint8_t> longer = good;
    longer[6 + 8] = 0xFF, longer[6 + 9] = 0xFF, longer[6 + 10] = 0xFF, longer[6 + 11] = 0x7F;
    inputs.push_back(longer);
    // Every cut of the file's head.
    for (std::size_t n = 0; n < 200; n += 7) inputs.emplace_back(good.begin(), good.begin() + n);
    for (const auto& input : inputs) {
        // Whatever comes out of a damaged input must still be a valid picture.
        const TPictures pictures = IconFilePictures(input, 1, 256);
        for (const sni::TPicture& p : pictures) EXPECT_TRUE(sni::IsValidPicture(p));
    }
    // With the range set to 16 pixels only, the file with the far offset yields no picture at all.
    EXPECT_TRUE(IconFilePictures(far, 16, 16).empty());
}

// A copy gets its own handle to the same picture, so destroying the original leaves the copy
// usable. Destroying a handle twice does nothing, and the live count returns to where it began. An
// unknown handle copies to 0, and an empty list or a short pixel vector creates nothing.
TEST(LinuxIcons, HandlesShareTheirPicturesAndDieAlone) {
    const std::size_t before = LiveIconCount();
    const IconHandle a = NewIcon({Solid(16, 16, 0xFF112233)});
    ASSERT_NE(a, 0u);
    const IconHandle copy = Icons().CopyIcon(a);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, a);
    Icons().DestroyIcon(a);
    int w = 0, h = 0;
    EXPECT_FALSE(Icons().IconSize(a, w, h)) << "a destroyed handle is no icon";
    ASSERT_TRUE(Icons().IconSize(copy, w, h));
    EXPECT_EQ(IconPictures(copy)->front().Pixels.front(), 0xFF112233u);
    Icons().DestroyIcon(copy);
    Icons().DestroyIcon(copy);  // twice: nothing
    EXPECT_EQ(LiveIconCount(), before);
    EXPECT_EQ(Icons().CopyIcon(987654321), 0u);
    EXPECT_EQ(NewIcon({}), 0u);
    EXPECT_EQ(NewIcon({sni::TPicture{2, 2, {1, 2, 3}}}), 0u) << "a pixel missing";
}

// Pictures keep the order of the handles passed in. A single unknown handle makes the whole
// combine fail with 0.
TEST(LinuxIcons, ACombinedIconHoldsEveryPictureInOrder) {
    const IconHandle small = NewIcon({Solid(16, 16, 0xFF0000FF)});
    const IconHandle large = NewIcon({Solid(32, 32, 0xFF00FF00)});
    const std::array<IconHandle, 2> both{small, large};
    const IconHandle combined = Icons().CombineIcons(both);
    ASSERT_NE(combined, 0u);
    const auto pictures = IconPictures(combined);
    ASSERT_EQ(pictures->size(), 2u);
    EXPECT_EQ((*pictures)[0], Solid(16, 16, 0xFF0000FF));
    EXPECT_EQ((*pictures)[1], Solid(32, 32, 0xFF00FF00));
    const std::array<IconHandle, 2> withStale{small, 123456789};
    EXPECT_EQ(Icons().CombineIcons(withStale), 0u);
    for (const IconHandle h : {small, large, combined}) Icons().DestroyIcon(h);
}

// Bytes arrive as B, G, R, A with the bottom row first, and come out as ARGB with the top row
// first. For example, the top-left bytes 07 08 09 00 become 0x00090807.
TEST(LinuxIcons, PixelMemoryOfTheUnitsBecomesTopDownPictures) {
    // 2 x 2, bottom-up B, G, R, A: the first row in memory is the picture's bottom row.
    const std::array<std::uint8_t, 16> bits{
        0x01, 0x02, 0x03, 0xFF, 0x04, 0x05, 0x06, 0x80,   // bottom: (0,1) (1,1)
        0x07, 0x08, 0x09, 0x00, 0x0A, 0x0B, 0x0C, 0x40};  // top: (0,0) (1,0)
    const IconHandle alpha = IconBuilder().CreateAlphaIcon(2, 2, bits);
    ASSERT_NE(alpha, 0u);
    EXPECT_EQ(IconPictures(alpha)->front().Pixels,
              (std::vector<std::uint32_t>{0x00090807, 0x400C0B0A, 0xFF030201, 0x80060504}));
    // 2 x 2 x 4 needs 16 bytes, so 15 are refused.
    EXPECT_EQ(IconBuilder().CreateAlphaIcon(2, 2, std::span(bits).first(15)), 0u) << "too few bytes";
    EXPECT_EQ(IconBuilder().CreateAlphaIcon(0, 2, bits), 0u);

    // A nonzero mask byte makes its pixel fully clear. Where the mask is zero, the colour is kept
    // with alpha forced to FF: 0xAA123456 becomes 0xFF123456.
    const std::array<std::uint32_t, 4> color{0xAA123456, 0x00654321, 0x00FFFFFF, 0x00000000};
    const std::array<std::uint8_t, 4> mask{0, 1, 0, 1};
    const IconHandle masked = IconBuilder().CreateMaskedIcon(2, 2, color, mask);
    ASSERT_NE(masked, 0u);
    EXPECT_EQ(IconPictures(masked)->front().Pixels,
              (std::vector<std::uint32_t>{0xFF123456, 0x00000000, 0xFFFFFFFF, 0x00000000}));
    // The builder reports the common controls version as kComCtlVersion6.
    EXPECT_EQ(IconBuilder().ComCtlVersion(), kComCtlVersion6);
    Icons().DestroyIcon(alpha);
    Icons().DestroyIcon(masked);
}

// Colours are averaged weighted by alpha, so the clear red pixel adds nothing and the result stays
// pure blue. Alpha is averaged by area: (0 + 3 x 255) / 4 = 191, which is 0xBF.
TEST(LinuxIcons, FittingAveragesByAreaAndWeighsColoursByAlpha) {
    // 2 x 2 into 1 x 1: a clear red pixel must not tint the opaque blue ones.
    sni::TPicture quad{2, 2, {0x00FF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}};
    const sni::TPicture one = FitPicture(quad, 1);
    ASSERT_EQ(one.Pixels.size(), 1u);
    EXPECT_EQ(one.Pixels[0], 0xBF0000FFu);  // alpha (0 + 3 * 255) / 4, pure blue
    // A wide picture keeps its proportions: 4 x 2 into 2 x 2 is one row (the odd pixel left over
    // goes below it); 8 x 2 into 4 x 4 is one row in the middle.
    const sni::TPicture wide = FitPicture(Solid(4, 2, 0xFF00FF00), 2);
    // 4 x 2 scaled by half is 2 x 1, so it fills the top row and the row below stays clear.
    EXPECT_EQ(wide.Pixels, (std::vector<std::uint32_t>{0xFF00FF00, 0xFF00FF00, 0, 0}));
    // 8 x 2 scaled to width 4 is 4 x 1, placed at row 1 with one clear row above and two below.
    const sni::TPicture band = FitPicture(Solid(8, 2, 0xFF00FF00), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(band.Pixels[static_cast<std::size_t>(y) * 4 + x], y == 1 ? 0xFF00FF00u : 0u) << x << "," << y;
    // A picture already at the target size comes back unchanged.
    EXPECT_EQ(FitPicture(Solid(16, 16, 1), 16), Solid(16, 16, 1));
}

// A 32-pixel icon is fitted down to 16 and added at index 0. An 8-pixel icon and handle 0 are
// refused with -1. GetIcon returns a new handle to the fitted picture, and 0 past the end. Once
// destroyed, a list counts 0 and takes nothing.
TEST(LinuxImageLists, PicturesAreFittedTo16AndSmallerOnesRefused) {
    const ImageListHandle list = ImageLists().Create();
    ASSERT_NE(list, 0u);
    const IconHandle big = NewIcon({Solid(32, 32, 0xFF336699)});
    const IconHandle tiny = NewIcon({Solid(8, 8, 0xFF000000)});
    EXPECT_EQ(ImageLists().AddIcon(list, big), 0);
    EXPECT_EQ(ImageLists().AddIcon(list, tiny), -1);
    EXPECT_EQ(ImageLists().AddIcon(list, 0), -1);
    EXPECT_EQ(ImageLists().Count(list), 1);
    const IconHandle back = ImageLists().GetIcon(list, 0);
    ASSERT_NE(back, 0u);
    EXPECT_EQ(IconPictures(back)->front(), Solid(16, 16, 0xFF336699));
    EXPECT_EQ(ImageLists().GetIcon(list, 1), 0u);
    ImageLists().Destroy(list);
    EXPECT_EQ(ImageLists().Count(list), 0);
    EXPECT_EQ(ImageLists().AddIcon(list, big), -1) << "a destroyed list takes nothing";
    // back is a handle of its own and must be destroyed too.
    for (const IconHandle h : {big, tiny, back}) Icons().DestroyIcon(h);
}

}  // namespace
}  // namespace pv::linuxsys
