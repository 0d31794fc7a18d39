// The icon-set catalogue over an in-memory IconSets folder.
#include <gtest/gtest.h>

#include "fakes/fake_dir_list.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_platform.h"
#include "iconsets/icon_sets.h"
#include "platform/utf.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

constexpr char16_t kSets[] = u"/opt/pulsivo/IconSets/";

// Pictures are told apart by their blue channel: file n is blue n * 10, fully opaque except the
// overlay, which is half-transparent white over its top-left quarter only.
std::vector<std::uint8_t> StatePng(int n) { return test::SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(n * 10)); }
std::vector<std::uint8_t> OverlayFile() {
    std::vector<std::uint32_t> px(256, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[static_cast<std::size_t>(y * 16 + x)] = 0x80FFFFFFu;
    return test::RgbaPng(16, 16, px);
}

class IconSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetFakes();
        fake::ResetIconFakes();
        fake::ResetIconBuilder();
        fake::ResetDirList();
        list = ImageLists().Create();
        sets.SetImageList(list);
        fake::Dirs().AddFolder(kSets);
    }
    void TearDown() override { sets.Clear(); }

    // A set folder with the given files of 001..006 (numbers).
    void AddSet(const std::u16string& name, std::vector<int> files = {1, 2, 3, 4, 5}) {
        fake::Dirs().AddFolder(kSets + name);
        for (int n : files) {
            const std::u16string file = kSets + name + u"/00" + static_cast<char16_t>(u'0' + n) + u".png";
            fake::Dirs().AddFile(file, n == 6 ? OverlayFile() : StatePng(n));
        }
    }
    int Pictures() { return ImageLists().Count(list); }
    // Blue channel of the top-left and bottom-right pixels of a picture, with its alpha.
    std::uint32_t TopLeft(int index) { return fake::ImageListStore().Picture(list, index)->argb.front(); }
    std::uint32_t BottomRight(int index) { return fake::ImageListStore().Picture(list, index)->argb.back(); }

    ImageListHandle list = 0;
    TIconSets sets;
};

TEST_F(IconSetsTest, FiveFilesWithoutOverlay) {
    AddSet(u"Plain");
    sets.LoadIconSet(u"Plain");
    ASSERT_EQ(sets.Count(), 1);
    const TIconSet* s = sets.GetIconSet(0);
    EXPECT_EQ(s->Name, u"Plain");
    EXPECT_EQ(Pictures(), 5);
    EXPECT_EQ((std::vector<int>{s->Idle, s->Both, s->SentOnly, s->ReceivedOnly, s->Down}),
              (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int>{s->IdleInet, s->BothInet, s->SentOnlyInet, s->ReceivedOnlyInet}),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s->InetOverlay, -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TopLeft(i), 0xFF000000u | static_cast<std::uint32_t>((i + 1) * 10)) << i;
    EXPECT_EQ(fake::IconStore().Live(), 1u) << "only the app icon: every converted icon was destroyed";
}

TEST_F(IconSetsTest, SixFilesAddTenPicturesOverlaySixth) {
    AddSet(u"Full", {1, 2, 3, 4, 5, 6});
    sets.LoadIconSet(u"Full");
    ASSERT_EQ(sets.Count(), 1);
    const TIconSet* s = sets.GetIconSet(0);
    EXPECT_EQ(Pictures(), 10);
    EXPECT_EQ((std::vector<int>{s->Idle, s->Both, s->SentOnly, s->ReceivedOnly, s->Down, s->InetOverlay, s->IdleInet,
                                s->BothInet, s->SentOnlyInet, s->ReceivedOnlyInet}),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(TopLeft(5), 0x80FFFFFFu);
    // Internet variants: white laid half over the base in the top-left quarter, base elsewhere.
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t blue = static_cast<std::uint32_t>((k + 1) * 10);
        const std::uint32_t mixed = (blue * 255 + 255 * 128) / 383;  // base alpha 255, weight 128
        const std::uint32_t grey = (255u * 128) / 383;
        EXPECT_EQ(TopLeft(6 + k), 0xFF000000u | (grey << 16) | (grey << 8) | mixed) << k;
        EXPECT_EQ(BottomRight(6 + k), 0xFF000000u | blue) << k;
    }
}

TEST_F(IconSetsTest, MissingRequiredFileAddsNothing) {
    AddSet(u"NoThree", {1, 2, 4, 5, 6});
    sets.LoadIconSet(u"NoThree");
    sets.LoadIconSet(u"NotThere");
    EXPECT_EQ(sets.Count(), 0);
    EXPECT_EQ(Pictures(), 0);
    EXPECT_EQ(fake::Dirs().reads, 0) << "nothing is decoded before every file is known to exist";
}

TEST_F(IconSetsTest, BrokenPicturesAreLeftOutSilently) {
    AddSet(u"Broken");
    fake::Dirs().AddFile(std::u16string(kSets) + u"Broken/002.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    sets.LoadIconSet(u"Broken");
    ASSERT_EQ(sets.Count(), 1);
    const TIconSet* s = sets.GetIconSet(0);
    EXPECT_EQ(s->Both, -1);
    EXPECT_EQ(s->BothInet, -1);
    EXPECT_EQ((std::vector<int>{s->Idle, s->SentOnly, s->ReceivedOnly, s->Down}), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s->IdleInet, s->Idle);
    EXPECT_EQ(s->ReceivedOnlyInet, s->ReceivedOnly);
    EXPECT_EQ(Pictures(), 4);
}

TEST_F(IconSetsTest, PicturesTheListOrTheSystemRefuse) {
    // 8 x 8 pictures are refused by the 16 x 16 list; a broken overlay counts as a missing one.
    AddSet(u"Small", {1, 3, 4, 5});
    fake::Dirs().AddFile(std::u16string(kSets) + u"Small/002.png", test::SolidPng(8, 8, 0xFF000000u));
    fake::Dirs().AddFile(std::u16string(kSets) + u"Small/006.png", {0x89, 'P', 'N', 'G'});
    sets.LoadIconSet(u"Small");
    const TIconSet* s = sets.GetIconSet(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Both, -1);
    EXPECT_EQ(s->BothInet, -1);
    EXPECT_EQ(s->InetOverlay, -1);
    EXPECT_EQ(s->Idle, 0);

    // The system refuses every icon: the set is still there, without pictures.
    fake::IconBuilderStore().fail = true;
    AddSet(u"Refused", {1, 2, 3, 4, 5, 6});
    sets.LoadIconSet(u"Refused");
    ASSERT_EQ(sets.Count(), 2);
    s = sets.GetIconSet(1);
    EXPECT_EQ((std::vector<int>{s->Idle, s->IdleInet, s->Both, s->BothInet, s->SentOnly, s->SentOnlyInet,
                                s->ReceivedOnly, s->ReceivedOnlyInet, s->Down, s->InetOverlay}),
              std::vector<int>(10, -1));
}

TEST_F(IconSetsTest, OverlayWithAMissingBase) {
    // A base that failed has no internet variant; the others get theirs.
    AddSet(u"Mixed", {1, 2, 3, 4, 5, 6});
    fake::Dirs().AddFile(std::u16string(kSets) + u"Mixed/001.png", {1, 2, 3});
    sets.LoadIconSet(u"Mixed");
    const TIconSet* s = sets.GetIconSet(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Idle, -1);
    EXPECT_EQ(s->IdleInet, -1);
    EXPECT_EQ(s->InetOverlay, 4);
    EXPECT_EQ((std::vector<int>{s->BothInet, s->SentOnlyInet, s->ReceivedOnlyInet}), (std::vector<int>{5, 6, 7}));
}

TEST_F(IconSetsTest, OnlyVisibleNamedFoldersAreSets) {
    AddSet(u"zeta");
    AddSet(u"   ");
    AddSet(u"\t");
    AddSet(u"Hidden");
    AddSet(u"System");
    AddSet(u"Alpha");
    AddSet(u"beta");
    AddSet(u" padded ");
    fake::Dirs().AddFolder(std::u16string(kSets) + u"Hidden", true, false);
    fake::Dirs().AddFolder(std::u16string(kSets) + u"System", false, true);
    fake::Dirs().AddFile(std::u16string(kSets) + u"001.png", StatePng(1));  // a plain file
    for (int n = 1; n <= 5; ++n)  // sets inside "." or ".." would be the folder itself or its parent
        fake::Dirs().AddFile(std::u16string(kSets) + u"00" + static_cast<char16_t>(u'0' + n) + u".png", StatePng(n));

    sets.LoadFromFolder();
    std::vector<std::u16string> names;
    for (int i = 0; i < sets.Count(); ++i) names.push_back(sets.GetIconSet(i)->Name);
    // Sorted by name without regard to case; names kept as listed, blanks and all.
    EXPECT_EQ(names, (std::vector<std::u16string>{u" padded ", u"Alpha", u"beta", u"zeta"}));
    EXPECT_EQ(Pictures(), 20);
}

TEST_F(IconSetsTest, LoadFromFolderStartsAfresh) {
    AddSet(u"One");
    sets.LoadFromFolder();
    sets.LoadFromFolder();
    EXPECT_EQ(sets.Count(), 1);
    EXPECT_EQ(Pictures(), 10) << "earlier pictures stay in the list";
    EXPECT_EQ(sets.GetIconSet(0)->Idle, 5);

    fake::ResetDirList();  // no IconSets folder at all
    sets.LoadFromFolder();
    EXPECT_EQ(sets.Count(), 0);
}

TEST_F(IconSetsTest, FindIconSet) {
    int index = 7;
    EXPECT_EQ(sets.FindIconSet(u"Default1", index), nullptr);
    EXPECT_EQ(index, -1);

    AddSet(u"Default1");
    AddSet(u"Default2");
    AddSet(u"Ärger");
    AddSet(u"default2");
    sets.LoadIconSet(u"Default1");
    sets.LoadIconSet(u"Default2");
    sets.LoadIconSet(u"Ärger");
    sets.LoadIconSet(u"default2");
    struct Case {
        std::u16string name;
        int index;
    };
    for (const Case& c : std::vector<Case>{{u"DEFAULT1", 0}, {u"default1", 0}, {u"ärger", 2}, {u"ÄRGER", 2},
                                           {u"DeFault2", 3} /* of two, the one loaded last */,
                                           {u"Default3", 0}, {u"", 0}}) {
        index = -5;
        const TIconSet* s = sets.FindIconSet(c.name, index);
        EXPECT_EQ(index, c.index) << Utf16ToUtf8(c.name);
        EXPECT_EQ(s, sets.GetIconSet(c.index)) << Utf16ToUtf8(c.name);
    }
}

TEST_F(IconSetsTest, GetIconSetBounds) {
    AddSet(u"A");
    sets.LoadIconSet(u"A");
    EXPECT_NE(sets.GetIconSet(0), nullptr);
    EXPECT_EQ(sets.GetIconSet(sets.Count()), nullptr);
    EXPECT_EQ(sets.GetIconSet(-1), nullptr);
    sets.Clear();
    EXPECT_EQ(sets.Count(), 0);
    EXPECT_EQ(sets.GetIconSet(0), nullptr);
    EXPECT_EQ(Pictures(), 5) << "Clear leaves the image list alone";
}

TEST_F(IconSetsTest, MaskedWayBelowCommonControls6) {
    fake::IconBuilderStore().comCtlVersion = 0x50082;
    AddSet(u"Old", {1, 2, 3, 4, 5, 6});
    sets.LoadIconSet(u"Old");
    EXPECT_EQ(Pictures(), 10);
    EXPECT_EQ(fake::IconBuilderStore().maskedIcons, 10);
    EXPECT_EQ(fake::IconBuilderStore().alphaIcons, 0);
    EXPECT_EQ(TopLeft(5), 0xFF808080u) << "the overlay's half alpha counts as opaque in a mask";
}

}  // namespace
}  // namespace pv
