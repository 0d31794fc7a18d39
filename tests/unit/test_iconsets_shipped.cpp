// The icon sets shipped in data/IconSets: what the generator makes, what a decoder reads from
// them, that every set holds its pictures at every size, and that the catalogue takes every one of
// them whole.
#include <gtest/gtest.h>

#include "unit/pixel_checksum.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_dir_list.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_platform.h"
#include "iconsets/icon_sets.h"
#include "iconsets/png_chunks.h"
#include "iconsets/png_image.h"
#include "platform/utf.h"
#include "unit/test_iconsets_pixels.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = PV_SOURCE_DIR;
const fs::path kShipped = kSource / "data" / "IconSets";

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path ShippedFile(const test::TShippedPicture& p) { return kShipped / fs::path(Utf16ToUtf8(p.Path)); }

// The pictures a set shows at the classic size: its own 16-pixel ones, at the top of its folder.
bool IsTopLevel(const test::TShippedPicture& p) { return p.Variant == test::TShippedVariant::Dark && p.Size == 16; }

TEST(ShippedIconSets, DecodeToTheGeneratorsPixels) {
    std::set<std::u16string> listed;
    for (const auto& p : test::kShippedPictures) {
        const fs::path file = ShippedFile(p);
        const std::string where = file.string();
        const auto bytes = ReadBytes(file);
        TPngImage image;
        ASSERT_TRUE(image.LoadFromBytes(bytes)) << where;
        EXPECT_EQ(image.Width(), p.Size) << where;
        EXPECT_EQ(image.Height(), p.Size) << where;
        EXPECT_EQ(image.ColorType(), kPngRgbAlpha) << where;
        EXPECT_EQ(test::PixelChecksum(image), p.Checksum) << where;
        listed.insert(p.Set);
    }
    // The table covers every set folder, and the default names are among them.
    std::set<std::u16string> folders;
    for (const auto& e : fs::directory_iterator(kShipped))
        if (e.is_directory()) folders.insert(Utf8ToUtf16(e.path().filename().string()));
    EXPECT_EQ(listed, folders);
    EXPECT_TRUE(folders.count(u"Default1") && folders.count(u"Default2"));
    EXPECT_GE(folders.size(), 4u);
}

TEST(ShippedIconSets, EverySizeFolderHoldsTheSixPictures) {
    const std::set<std::string> files = {"001.png", "002.png", "003.png", "004.png", "005.png", "006.png"};
    std::set<std::string> sizeFolders;
    for (int size : test::kShippedSizes)
        if (size != 16) sizeFolders.insert(std::to_string(size));
    const std::string light = Utf16ToUtf8(test::kShippedLightFolder);
    auto entries = [](const fs::path& folder, bool directories) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (directories ? e.is_directory() : e.is_regular_file()) names.insert(e.path().filename().string());
        return names;
    };
    // One variant of a set: its six 16-pixel pictures at the top, a folder per size with the same
    // six, and nothing else (but the set's light variant, beside the size folders of its own).
    auto checkVariant = [&](const fs::path& top, bool isSetFolder) {
        std::set<std::string> expected = sizeFolders;
        if (isSetFolder && fs::is_directory(top / light)) expected.insert(light);
        EXPECT_EQ(entries(top, true), expected) << top.string();
        EXPECT_EQ(entries(top, false), files) << top.string();
        for (const auto& size : sizeFolders) {
            ASSERT_TRUE(fs::is_directory(top / size)) << (top / size).string();
            EXPECT_EQ(entries(top / size, false), files) << (top / size).string();
            EXPECT_TRUE(entries(top / size, true).empty()) << (top / size).string();
        }
    };
    int sets = 0;
    for (const auto& e : fs::directory_iterator(kShipped)) {
        if (!e.is_directory()) continue;
        ++sets;
        checkVariant(e.path(), true);
        if (fs::is_directory(e.path() / light)) checkVariant(e.path() / light, false);
    }
    EXPECT_GE(sets, 5);
    // The one-colour set for either taskbar has its light variant.
    EXPECT_TRUE(fs::is_directory(kShipped / "Mono" / light));

    // Every file under IconSets is in the table, and every entry of the table is a file.
    std::set<std::string> onDisk, inTable;
    for (const auto& e : fs::recursive_directory_iterator(kShipped))
        if (e.is_regular_file()) onDisk.insert(fs::relative(e.path(), kShipped).generic_string());
    for (const auto& p : test::kShippedPictures) inTable.insert(Utf16ToUtf8(p.Path));
    EXPECT_EQ(onDisk, inTable);
}

TEST(ShippedIconSets, MonoIsWhiteForADarkTaskbarAndBlackForALightOne) {
    int checked = 0;
    for (const auto& p : test::kShippedPictures) {
        if (std::u16string_view(p.Set) != u"Mono") continue;
        const std::string where = Utf16ToUtf8(p.Path);
        const bool light = p.Variant == test::TShippedVariant::Light;
        const TColor ink = light ? MakeColor(0x11, 0x11, 0x11) : MakeColor(0xFF, 0xFF, 0xFF);
        // Arrows are drawn in the ink alone; the cross and the globe may also be ringed in a shade
        // of the taskbar they are made for (dark under white ink, light under black ink).
        const bool inkOnly = std::u16string_view(p.File) < u"005.png";
        TPngImage image;
        ASSERT_TRUE(image.LoadFromBytes(ReadBytes(ShippedFile(p)))) << where;
        int inked = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const std::uint8_t a = image.AlphaScanline(y)[x];
                if (a == 0) continue;
                ASSERT_EQ(a, 255) << where;
                const TColor c = image.Pixel(x, y);
                if (c == ink) {
                    ++inked;
                    continue;
                }
                ASSERT_FALSE(inkOnly) << where << " (" << x << "," << y << ") is not in the ink";
                const int shade = (RedOf(c) + GreenOf(c) + BlueOf(c)) / 3;
                EXPECT_TRUE(light ? shade >= 0xC0 : shade < 0x40) << where << " (" << x << "," << y << ")";
            }
        EXPECT_GT(inked, 0) << where;
        ++checked;
    }
    EXPECT_EQ(checked, 2 * 6 * static_cast<int>(std::size(test::kShippedSizes)));
}

TEST(ShippedIconSets, StatesLookDifferent) {
    // Per set, variant and size: six pictures, no two alike.
    std::map<std::string, std::vector<std::uint32_t>> sums;
    for (const auto& p : test::kShippedPictures) {
        const std::string key = Utf16ToUtf8(p.Set) + (p.Variant == test::TShippedVariant::Light ? " light " : " ") +
                                std::to_string(p.Size);
        sums[key].push_back(p.Checksum);
    }
    EXPECT_EQ(sums.size() * 6, std::size(test::kShippedPictures));
    for (const auto& [set, s] : sums) {
        ASSERT_EQ(s.size(), 6u) << set;
        EXPECT_EQ(std::set<std::uint32_t>(s.begin(), s.end()).size(), 6u) << set << ": two pictures alike";
    }
}

TEST(ShippedIconSets, CatalogueLoadsEverySetWhole) {
    fake::ResetAllFakes();
    const std::u16string root = u"/opt/pulsivo/IconSets/";
    for (const auto& p : test::kShippedPictures) fake::Dirs().AddFile(root + p.Path, ReadBytes(ShippedFile(p)));
    TIconSets sets;
    sets.LoadFromFolder();
    const auto topLevel = std::count_if(std::begin(test::kShippedPictures), std::end(test::kShippedPictures), IsTopLevel);
    ASSERT_EQ(sets.Count() * 6, static_cast<int>(topLevel));
    EXPECT_EQ(sets.GetIconSet(0)->Name, u"Default1") << "the fallback set";
    using K = TPictureKind;
    for (int i = 0; i < sets.Count(); ++i) {
        const TIconSet* s = sets.GetIconSet(i);
        for (int size : {16, 20, 24, 32, 48}) {
            for (int k = 0; k < kPictureKindCount; ++k)
                EXPECT_NE(sets.Picture(*s, static_cast<TPictureKind>(k), size, false), 0u)
                    << Utf16ToUtf8(s->Name) << " " << size << " " << k;
            // The overlay changes every state picture it is laid over.
            for (auto [plain, inet] : {std::pair{K::Idle, K::IdleInet}, {K::Both, K::BothInet},
                                       {K::SentOnly, K::SentOnlyInet}, {K::ReceivedOnly, K::ReceivedOnlyInet}}) {
                const fake::FakePicture* a = fake::IconStore().Picture(sets.Picture(*s, plain, size, false));
                const fake::FakePicture* b = fake::IconStore().Picture(sets.Picture(*s, inet, size, false));
                ASSERT_TRUE(a && b);
                EXPECT_NE(a->argb, b->argb) << Utf16ToUtf8(s->Name) << " " << size;
            }
        }
    }
}

TEST(ShippedIconSets, GeneratorReproducesTheCommittedFiles) {
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
    const fs::path out = fs::temp_directory_path() / ("pv_iconsets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&out)));
    fs::remove_all(out);
    const std::string command = "python3 '" + (kSource / "tools" / "make_iconsets.py").string() + "' --out '" +
                                (out / "IconSets").string() + "' --table '" + (out / "table.h").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadBytes(out / "table.h"), ReadBytes(kSource / "tests" / "unit" / "test_iconsets_pixels.h"));
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out / "IconSets")) {
        if (!e.is_regular_file()) continue;
        const fs::path committed = kShipped / fs::relative(e.path(), out / "IconSets");
        EXPECT_EQ(ReadBytes(e.path()), ReadBytes(committed)) << committed.string() << " differs from the generator's";
        ++files;
    }
    EXPECT_EQ(files, static_cast<int>(std::size(test::kShippedPictures)));
    fs::remove_all(out);
}

}  // namespace
}  // namespace pv
