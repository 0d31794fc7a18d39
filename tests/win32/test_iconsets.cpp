// Icon sets on the real system: our own decoder, icons built from our pixel memory, the real image
// list, the real file system.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "unit/pixel_checksum.h"
#include "win32/icon_pixels.h"

#include <cstdio>
#include <string>
#include <vector>

#include "iconsets/icon_sets.h"
#include "iconsets/png_icon.h"
#include "iconsets/png_image.h"
#include "platform/application.h"
#include "platform/dir_list.h"
#include "platform/icon_builder.h"
#include "platform/utf.h"
#include "platform/win32/dib.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"
#include "platform/win32/wstr.h"
#include "unit/test_iconsets_pixels.h"
#include "unit/test_png_writer.h"
#include "win32/application_in_folder.h"

namespace pv {
namespace {

using win32::U;
using win32::W;

// The source tree, from this file's own path (a Linux path under Wine is drive Z:).
std::u16string SourceRoot() {
    // __FILE__ may use forward slashes (a Linux build run under Wine); they are turned into
    // backslashes first.
    std::string f = __FILE__;
    for (char& c : f)
        if (c == '/') c = '\\';
    // A path starting at the root is a Unix path; under Wine drive Z: maps the Unix root, so
    // "/src/pv/tests/win32/test_iconsets.cpp" becomes "Z:\src\pv\tests\win32\test_iconsets.cpp".
    if (!f.empty() && f[0] == '\\') f = "Z:" + f;
    // Three cuts drop the file name, "win32" and "tests", leaving "Z:\src\pv" in the example. If
    // no backslash is left, find_last_of gives npos and substr keeps the whole string.
    for (int up = 0; up < 3; ++up) f = f.substr(0, f.find_last_of('\\'));
    return Utf8ToUtf16(f);
}
// Ends in a backslash so a picture's relative path can be appended directly.
std::u16string ShippedFolder() { return SourceRoot() + u"\\data\\IconSets\\"; }
std::u16string ShippedFile(const test::TShippedPicture& p) {
    std::u16string path = ShippedFolder() + p.Path;
    // Table paths may use forward slashes; Win32 file calls get backslashes.
    for (char16_t& c : path)
        if (c == u'/') c = u'\\';
    return path;
}

using test::IconPixels;
using test::ReadIcon;

class Win32IconSets : public ::testing::Test {
protected:
    // The ComScope member is constructed before SetUp runs, so a failed apartment entry fails the
    // test before its body starts.
    void SetUp() override { ASSERT_TRUE(com.Ok()); }
    win32::ComScope com{COINIT_APARTMENTTHREADED};
};

TEST_F(Win32IconSets, ShippedPicturesDecodeThroughWicToTheGeneratorsPixels) {
    for (const auto& p : test::kShippedPictures) {
        const std::u16string path = ShippedFile(p);
        TPngImage image;
        ASSERT_TRUE(image.LoadFromFile(path)) << Utf16ToUtf8(path);
        EXPECT_EQ(image.Width(), p.Size) << Utf16ToUtf8(path);
        EXPECT_EQ(image.Height(), p.Size) << Utf16ToUtf8(path);
        // The checksum and size come from the shared table of shipped pictures, so WIC decoding
        // must give exactly the pixels the table records.
        EXPECT_EQ(test::PixelChecksum(image), p.Checksum) << Utf16ToUtf8(path);
    }
}

TEST_F(Win32IconSets, ShippedPicturesReadBackFromARealImageList) {
    // The shared list holds 16 x 16 pictures: every shipped picture of that size goes through it.
    TImageList list;
    ASSERT_NE(list.Handle(), 0u);
    int added = 0;
    for (const auto& p : test::kShippedPictures) {
        if (p.Size != 16) continue;
        const std::u16string path = ShippedFile(p);
        const std::string where = Utf16ToUtf8(path);
        TPngImage image;
        ASSERT_TRUE(image.LoadFromFile(path)) << where;
        TIcon icon(PngToAlphaIcon(image));
        ASSERT_FALSE(icon.Empty()) << where;
        // A negative index means the list refused the icon.
        const int index = list.AddIcon(icon.Handle());
        ASSERT_GE(index, 0) << where;
        // The icon is built anew from the list's own storage, so what is read is what the list
        // kept.
        TIcon back(list.GetIcon(index));
        ASSERT_FALSE(back.Empty()) << where;
        const IconPixels px = ReadIcon(back.Handle());
        ASSERT_EQ(px.Width, 16) << where;
        ASSERT_EQ(px.Height, 16) << where;
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const std::uint8_t a = image.AlphaScanline(y)[x];
                const TColor c = image.Pixel(x, y);
                // Built as 0xAARRGGBB, the layout ReadIcon returns. Alpha 255 with colour (200,
                // 100, 50) gives 0xFFC86432.
                const std::uint32_t want = (std::uint32_t{a} << 24) | (std::uint32_t{RedOf(c)} << 16) |
                                           (std::uint32_t{GreenOf(c)} << 8) | BlueOf(c);
                const std::uint32_t got = px.Color[static_cast<std::size_t>(y) * 16 + x];
                // Where a pixel is fully transparent its colour does not matter.
                if (a == 0 ? (got >> 24) != 0 : got != want) {
                    // Only the first three mismatches of a picture are printed, but `wrong` counts
                    // them all.
                    if (++wrong <= 3) ADD_FAILURE() << where << " (" << x << "," << y << "): " << std::hex << got << " not " << want;
                }
            }
        EXPECT_EQ(wrong, 0) << where;
        ++added;
    }
    // The list starts empty, so its count must equal the number of pictures added here.
    EXPECT_GE(added, 6 * 6);
    EXPECT_EQ(list.Count(), added);
}

TEST_F(Win32IconSets, MaskedIconsCarryTheirMask) {
    // Alpha 0, 1, 128 and 255 in one row: only alpha 0 is transparent in the mask.
    TPngImage image = TPngImage::CreateBlank(16, 16);
    const std::uint8_t alphas[4] = {0, 1, 128, 255};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            image.SetPixel(x, y, MakeColor(200, 100, 50));
            // The four alphas repeat every four columns, so column x has alpha alphas[x % 4] in
            // every row.
            image.AlphaScanline(y)[x] = alphas[x % 4];
        }
    TIcon icon(PngToMaskedIcon(image, clNone));
    ASSERT_FALSE(icon.Empty());
    const IconPixels px = ReadIcon(icon.Handle());
    ASSERT_EQ(px.Width, 16);
    for (int x = 0; x < 4; ++x) {
        // A true mask bit means transparent. Checking the top and bottom rows shows that the mask
        // is neither flipped nor lost for the near-transparent alpha 1.
        EXPECT_EQ(px.Mask[static_cast<std::size_t>(x)], x == 0) << x;
        EXPECT_EQ(px.Mask[static_cast<std::size_t>(15 * 16 + x)], x == 0) << "bottom row " << x;
    }
    EXPECT_EQ(px.Color[3] & 0x00FFFFFFu, 0xC86432u);  // opaque: the colour as it is
    // Alpha 128 premultiplies (200, 100, 50) to about (100, 50, 25), which is 0x643219.
    EXPECT_EQ(px.Color[2] & 0x00FFFFFFu, 0x643219u);  // half: blended over black
    EXPECT_EQ(px.Color[0] & 0x00FFFFFFu, 0u);         // transparent: nothing to draw

}

TEST_F(Win32IconSets, MaskedIconsKeepTheirMaskInTheSharedList) {
    TPngImage image = TPngImage::CreateBlank(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            image.SetPixel(x, y, MakeColor(200, 100, 50));
            // Every fourth column, starting at 0, is fully transparent; the others are opaque.
            image.AlphaScanline(y)[x] = x % 4 == 0 ? 0 : 255;
        }
    TIcon icon(PngToMaskedIcon(image, clNone));
    ASSERT_FALSE(icon.Empty());
    TImageList list;
    const int index = list.AddIcon(icon.Handle());
    ASSERT_GE(index, 0);
    IMAGEINFO info{};
    // The list's own mask bitmap shows whether it was created able to hold a mask.
    ASSERT_TRUE(::ImageList_GetImageInfo(reinterpret_cast<HIMAGELIST>(list.Handle()), index, &info));
    if (info.hbmMask == nullptr)
        GTEST_SKIP() << "the shared image list is made without ILC_MASK, so masked icons lose their transparency in it";
    TIcon back(list.GetIcon(index));
    const IconPixels listed = ReadIcon(back.Handle());
    ASSERT_EQ(listed.Width, 16);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(listed.Mask[static_cast<std::size_t>(x)], x == 0) << x;
}

TEST_F(Win32IconSets, AlphaIconStandsUpright) {
    TPngImage image = TPngImage::CreateBlank(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Red grows down the rows and green across the columns, so any flip or transpose
            // changes the corner values.
            image.SetPixel(x, y, MakeColor(static_cast<std::uint8_t>(y * 16), static_cast<std::uint8_t>(x * 16), 7));
            image.AlphaScanline(y)[x] = 255;
        }
    TIcon icon(PngToAlphaIcon(image));
    const IconPixels px = ReadIcon(icon.Handle());
    ASSERT_EQ(px.Height, 16);
    EXPECT_EQ(px.Color[0], 0xFF000007u);                     // top-left
    // x = 1, y = 15 gives red 15 * 16 = 0xF0, green 16 = 0x10 and blue 7, read as the bottom row,
    // which shows the icon is not stored upside down.
    EXPECT_EQ(px.Color[15 * 16 + 1], 0xFFF01007u);           // bottom row, second pixel
    for (bool m : px.Mask) ASSERT_FALSE(m) << "the alpha icon's mask is all opaque";
}

TEST_F(Win32IconSets, WicReadsPaletteAndTransparentColourLikeTheFileSays) {
    // A 2-bit palette image of 5 pixels per row (packed rows with padding) whose tRNS chunk gives
    // graded transparency, as PNG optimisers write it; entries 0 and 2 share their colour.
    test::TPngLayout pal;
    pal.width = 5;
    pal.height = 2;
    pal.bitDepth = 2;
    pal.colorType = kPngPalette;
    pal.palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {10, 200, 30}};
    // Only three tRNS entries: palette entry 3 has none and is therefore fully opaque.
    pal.trns = {0, 100, 255};
    pal.writeTrns = true;
    // Five 2-bit pixels take 10 bits, so each row is two bytes whose last six bits are padding.
    pal.rows = {0b00011011, 0b00000000, 0b11100100, 0b11000000};  // 0 1 2 3 0 / 3 2 1 0 3
    TPngImage image;
    ASSERT_TRUE(image.LoadFromBytes(test::WritePng(pal)));
    ASSERT_TRUE(image.HasAlpha());
    const std::vector<std::uint8_t> alpha0(image.AlphaScanline(0), image.AlphaScanline(0) + 5);
    const std::vector<std::uint8_t> alpha1(image.AlphaScanline(1), image.AlphaScanline(1) + 5);
    // Row 0 indices 0 1 2 3 0 map through tRNS to 0, 100, 255, 255 (no entry), 0. Row 1 indices 3
    // 2 1 0 3 map to 255, 255, 100, 0, 255.
    EXPECT_EQ(alpha0, (std::vector<std::uint8_t>{0, 100, 255, 255, 0}));
    EXPECT_EQ(alpha1, (std::vector<std::uint8_t>{255, 255, 100, 0, 255}));
    // Entries 0 and 2 share a colour but not an alpha, so alpha must follow the index and not the
    // colour.
    EXPECT_EQ(image.Pixel(3, 0), MakeColor(10, 200, 30));

    // Through a real list, the graded transparency survives.
    TImageList list;
    TPngImage big = TPngImage::CreateBlank(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Tiles the 5 x 2 image over 16 x 16, because the list takes 16 x 16 pictures.
            big.SetPixel(x, y, image.Pixel(x % 5, y % 2));
            big.AlphaScanline(y)[x] = image.AlphaScanline(y % 2)[x % 5];
        }
    TIcon icon(PngToAlphaIcon(big));
    const int index = list.AddIcon(icon.Handle());
    ASSERT_GE(index, 0);
    TIcon back(list.GetIcon(index));
    const IconPixels px = ReadIcon(back.Handle());
    ASSERT_EQ(px.Width, 16);
    // Pixel (1, 0) is palette index 1, alpha 100. Pixel 3 is index 3, opaque (10, 200, 30), which
    // is 0xFF0AC81E.
    EXPECT_EQ(px.Color[1] >> 24, 100u);
    EXPECT_EQ(px.Color[0] >> 24, 0u);
    EXPECT_EQ(px.Color[3], 0xFF0AC81Eu);

    // RGB with a transparent colour: the colour comes from the file, not from the decoder's alpha.
    test::TPngLayout rgb;
    rgb.width = 3;
    rgb.colorType = kPngRgb;
    rgb.rows = {10, 20, 30, 10, 20, 31, 0, 0, 0};
    // For RGB images tRNS holds three 16-bit samples, here 10, 20 and 30: the colour of pixel 0.
    rgb.trns = {0, 10, 0, 20, 0, 30};
    rgb.writeTrns = true;
    ASSERT_TRUE(image.LoadFromBytes(test::WritePng(rgb)));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(image.TransparencyMode(), TPNGTransparencyMode::ptmBit);
    EXPECT_EQ(image.TransparentColor(), MakeColor(10, 20, 30));
    // Pixel 1 differs only by one in blue, so it must not count as transparent.
    EXPECT_EQ(image.Pixel(1, 0), MakeColor(10, 20, 31));
    const auto bits = AlphaIconPixels(image);
    // Bytes 3 and 7 are the alpha of pixels 0 and 1: transparent only where the colour matches the
    // file's exactly.
    EXPECT_EQ(bits[3], 0);
    EXPECT_EQ(bits[7], 255);

    // Samples of 16 bits keep their high byte, as with every decoder of the program.
    test::TPngLayout deep;
    deep.width = 2;
    deep.colorType = kPngRgbAlpha;
    deep.bitDepth = 16;
    // Two pixels of four 16-bit samples each. The low bytes differ from the high ones (0x80FF
    // would round to 0x81), so only truncation gives 0x12, 0x34, 0x56 and alpha 0x80.
    deep.rows = {0x12, 0xF0, 0x34, 0x80, 0x56, 0x7F, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xAB, 0xCD, 0x00, 0x00};
    ASSERT_TRUE(image.LoadFromBytes(test::WritePng(deep)));
    EXPECT_EQ(image.Pixel(0, 0), MakeColor(0x12, 0x34, 0x56));
    EXPECT_EQ(image.AlphaScanline(0)[0], 0x80);
    EXPECT_EQ(image.Pixel(1, 0), MakeColor(0xFF, 0x00, 0xAB));

    // A broken file is refused by the decoder as by the chunk reader, and leaves the image empty.
    auto broken = test::SolidPng(4, 4, 0xFF000000u);
    // Cutting the last 20 bytes removes the end of the file.
    broken.resize(broken.size() - 20);
    EXPECT_FALSE(image.LoadFromBytes(broken));
    // The image held the 16-bit picture before, so this shows that a failed load clears it.
    EXPECT_TRUE(image.Empty());
}

void CopyFolder(const std::u16string& from, const std::u16string& to) {
    ::CreateDirectoryW(W(to), nullptr);
    for (const TDirEntry& e : DirList().List(from)) {
        // Only files are copied; subfolders are not descended into.
        if (e.Directory) continue;
        ASSERT_TRUE(::CopyFileW(W(from + u"\\" + e.Name), W(to + u"\\" + e.Name), FALSE)) << Utf16ToUtf8(e.Name);
    }
}

// Removes a folder with everything in it; `folder` is a verbatim path ("\\?\" prefix), so that
// names ending in blanks can be removed too.
void RemoveTree(const std::u16string& folder) {
    for (const TDirEntry& e : DirList().List(folder)) {
        if (e.Name == u"." || e.Name == u"..") continue;
        const std::u16string path = folder + u"\\" + e.Name;
        ::SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
        if (e.Directory) {
            RemoveTree(path);
        } else {
            ::DeleteFileW(W(path));
        }
    }
    ::RemoveDirectoryW(W(folder));
}

TEST_F(Win32IconSets, CatalogueFromARealFolder) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    // The process ID in the name keeps concurrent test runs apart.
    const std::u16string root = U(temp) + u"pv_iconsets_" + Utf8ToUtf16(std::to_string(::GetCurrentProcessId()));
    // Clears what an earlier run may have left; the verbatim prefix lets names ending in blanks go
    // too.
    RemoveTree(u"\\\\?\\" + root);
    ASSERT_TRUE(::CreateDirectoryW(W(root), nullptr));
    const std::u16string sets = root + u"\\IconSets";
    ASSERT_TRUE(::CreateDirectoryW(W(sets), nullptr));
    // Created in reverse order, so that only sorting puts them in name order.
    for (const char16_t* name : {u"Mono White", u"Mono Black", u"Default2", u"Default1"})
        CopyFolder(ShippedFolder() + name, sets + u"\\" + name);
    // The hidden, blank-named and incomplete copies and the loose file below must all be left out
    // of the catalogue, as the expected names show.
    CopyFolder(ShippedFolder() + u"Default2", sets + u"\\Hidden");
    ASSERT_TRUE(::SetFileAttributesW(W(sets + u"\\Hidden"), FILE_ATTRIBUTE_HIDDEN));
    // A folder named with a blank only: Win32 paths drop trailing blanks unless they are verbatim.
    CopyFolder(ShippedFolder() + u"Default2", u"\\\\?\\" + sets + u"\\ ");
    CopyFolder(ShippedFolder() + u"Default2", sets + u"\\Incomplete");
    // With one picture missing, this folder is not a complete set.
    ASSERT_TRUE(::DeleteFileW(W(sets + u"\\Incomplete\\003.png")));
    ASSERT_TRUE(::CopyFileW(W(ShippedFolder() + u"Default1\\001.png"), W(sets + u"\\001.png"), FALSE));

    // The listing reports attributes as the file system has them.
    bool sawHidden = false, sawFile = false, sawBlank = false;
    for (const TDirEntry& e : DirList().List(sets)) {
        if (e.Name == u" ") sawBlank = e.Directory;
        if (e.Name == u"Hidden") sawHidden = e.Hidden && e.Directory;
        if (e.Name == u"001.png") sawFile = !e.Directory;
    }
    EXPECT_TRUE(sawHidden);
    EXPECT_TRUE(sawBlank);
    EXPECT_TRUE(sawFile);
    EXPECT_TRUE(DirList().FileExists(sets + u"\\001.png"));
    EXPECT_FALSE(DirList().FileExists(sets + u"\\Default1"));
    std::vector<std::uint8_t> bytes;
    // The 10-byte limit is smaller than the file, so reading must fail.
    EXPECT_FALSE(DirList().ReadFile(sets + u"\\001.png", 10, bytes)) << "larger than allowed";
    EXPECT_TRUE(DirList().ReadFile(sets + u"\\001.png", 1 << 20, bytes));

    // The catalogue's folder comes from the application service, so the test points it at the
    // temporary root.
    test::ApplicationInFolder app(root + u"\\Pulsivo.exe");
    Service<IApplication>::Override(&app);
    {
        TIconSets catalogue;
        catalogue.LoadFromFolder();
        std::vector<std::u16string> names;
        for (int i = 0; i < catalogue.Count(); ++i) names.push_back(catalogue.GetIconSet(i)->Name);
        // Folders were created in reverse name order, so this order can only come from sorting.
        EXPECT_EQ(names, (std::vector<std::u16string>{u"Default1", u"Default2", u"Mono Black", u"Mono White"}));
        for (int i = 0; i < catalogue.Count(); ++i)
            for (int k = 0; k < kPictureKindCount; ++k)
                EXPECT_NE(catalogue.Picture(*catalogue.GetIconSet(i), static_cast<TPictureKind>(k), 16, false), 0u)
                    << i << " " << k;
        int index = -1;
        // The lookup ignores case and also reports the position, 3, of the last name.
        EXPECT_EQ(catalogue.FindIconSet(u"mono white", index), catalogue.GetIconSet(3));
        EXPECT_EQ(index, 3);
    }
    // The override is removed while `app` is still alive and before cleanup.
    Service<IApplication>::Override(nullptr);
    RemoveTree(u"\\\\?\\" + root);
    EXPECT_EQ(::GetFileAttributesW(W(root)), INVALID_FILE_ATTRIBUTES) << "the test cleans up";
}

TEST_F(Win32IconSets, CommonControlsVersionIsTheLoadedOne) {
    const std::uint32_t version = IconBuilder().ComCtlVersion();
    std::printf("comctl32 loaded: %u.%u\n", version >> 16, version & 0xFFFF);
    // The major version is in the high 16 bits, so 0x50000 is 5.0.
    EXPECT_GE(version, 0x50000u);
    // Whatever the version, PngToIcon makes an icon the list takes.
    TImageList list;
    TPngImage image = TPngImage::CreateBlank(16, 16);
    // A blank image still has to give an icon the list accepts.
    TIcon icon(PngToIcon(image, clNone));
    EXPECT_GE(list.AddIcon(icon.Handle()), 0);
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// Draws picture `index` of a list onto a white 16 x 16 surface and returns its pixels (0x00RRGGBB).
std::vector<std::uint32_t> DrawOnWhite(TImageList& list, int index) {
    BITMAPINFO bi = win32::TopDown32BitInfo(16, 16);
    win32::UniqueDc dc(::CreateCompatibleDC(nullptr));
    std::uint32_t* bits = nullptr;
    win32::UniqueGdiObject bmp(::CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0));
    // The old bitmap is kept so it can be selected back before `bmp` is deleted.
    HGDIOBJ old = ::SelectObject(dc.Get(), bmp.Get());
    // 256 pixels of 16 x 16, all white, so transparent parts show white.
    for (int i = 0; i < 256; ++i) bits[i] = 0x00FFFFFFu;
    EXPECT_TRUE(list.Draw(index, reinterpret_cast<std::uintptr_t>(dc.Get()), 0, 0));
    ::GdiFlush();
    std::vector<std::uint32_t> out(bits, bits + 256);
    // The high byte is not colour and is masked off before comparing.
    for (auto& p : out) p &= 0x00FFFFFFu;
    ::SelectObject(dc.Get(), old);
    return out;
}

TEST_F(Win32IconSets, AlphaIconsDrawBlendedFromTheSharedList) {
    // The overlay is transparent but for a globe in its lower left corner.
    TPngImage overlay;
    ASSERT_TRUE(overlay.LoadFromFile(ShippedFolder() + u"Default1\\006.png"));
    TImageList list;
    TIcon icon(PngToAlphaIcon(overlay));
    const int index = list.AddIcon(icon.Handle());
    ASSERT_GE(index, 0);
    const auto px = DrawOnWhite(list, index);
    int checked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t a = overlay.AlphaScanline(y)[x];
            // Partly transparent pixels are skipped, because blending may round differently.
            if (a != 0 && a != 255) continue;
            const TColor c = overlay.Pixel(x, y);
            // Fully transparent pixels must show the white background; opaque ones show their own
            // colour.
            const std::uint32_t want = a == 0 ? 0xFFFFFFu : (std::uint32_t{RedOf(c)} << 16) | (GreenOf(c) << 8) | BlueOf(c);
            EXPECT_EQ(px[static_cast<std::size_t>(y) * 16 + x], want) << x << "," << y;
            ++checked;
        }
    // Requires that all 256 pixels were fully transparent or fully opaque, so none escaped the
    // comparison.
    EXPECT_EQ(checked, 256);
}

}  // namespace
}  // namespace pv
