// The icon sets shipped in data/IconSets: what the generator makes, what a decoder reads from
// them, and that the catalogue takes every one of them whole.
#include <gtest/gtest.h>

#include "unit/pixel_checksum.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "fakes/fake_dir_list.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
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

TEST(ShippedIconSets, DecodeToTheGeneratorsPixels) {
    std::set<std::u16string> listed;
    for (const auto& p : test::kShippedPictures) {
        const fs::path file = kShipped / Utf16ToUtf8(p.Set) / Utf16ToUtf8(p.File);
        const std::string where = file.string();
        const auto bytes = ReadBytes(file);
        TPngImage image;
        ASSERT_TRUE(image.LoadFromBytes(bytes)) << where;
        EXPECT_EQ(image.Width(), 16) << where;
        EXPECT_EQ(image.Height(), 16) << where;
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

TEST(ShippedIconSets, StatesLookDifferent) {
    std::map<std::u16string, std::vector<std::uint32_t>> sums;
    for (const auto& p : test::kShippedPictures) sums[p.Set].push_back(p.Checksum);
    for (const auto& [set, s] : sums) {
        ASSERT_EQ(s.size(), 6u) << Utf16ToUtf8(set);
        EXPECT_EQ(std::set<std::uint32_t>(s.begin(), s.end()).size(), 6u) << Utf16ToUtf8(set) << ": two pictures alike";
    }
}

TEST(ShippedIconSets, CatalogueLoadsEverySetWhole) {
    fake::ResetFakes();
    fake::ResetIconFakes();
    fake::ResetIconBuilder();
    fake::ResetDirList();
    const std::u16string root = u"/opt/pulsivo/IconSets/";
    for (const auto& p : test::kShippedPictures)
        fake::Dirs().AddFile(root + p.Set + u"/" + p.File,
                             ReadBytes(kShipped / Utf16ToUtf8(p.Set) / Utf16ToUtf8(p.File)));
    const ImageListHandle list = ImageLists().Create();
    TIconSets sets;
    sets.SetImageList(list);
    sets.LoadFromFolder();
    ASSERT_EQ(sets.Count() * 6, static_cast<int>(std::size(test::kShippedPictures)));
    EXPECT_EQ(ImageLists().Count(list), sets.Count() * 10);
    EXPECT_EQ(sets.GetIconSet(0)->Name, u"Default1") << "the fallback set";
    for (int i = 0; i < sets.Count(); ++i) {
        const TIconSet* s = sets.GetIconSet(i);
        for (int index : {s->Idle, s->IdleInet, s->Both, s->BothInet, s->SentOnly, s->SentOnlyInet, s->ReceivedOnly,
                          s->ReceivedOnlyInet, s->Down, s->InetOverlay})
            EXPECT_GE(index, 0) << Utf16ToUtf8(s->Name);
        // The overlay changes every state picture it is laid over.
        for (auto [plain, inet] : {std::pair{s->Idle, s->IdleInet}, {s->Both, s->BothInet}, {s->SentOnly, s->SentOnlyInet},
                                   {s->ReceivedOnly, s->ReceivedOnlyInet}})
            EXPECT_NE(fake::ImageListStore().Picture(list, plain)->argb, fake::ImageListStore().Picture(list, inet)->argb)
                << Utf16ToUtf8(s->Name);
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
