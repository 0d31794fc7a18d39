// The icon-set catalogue over an in-memory IconSets folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fakes/fake_dir_list.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_machine.h"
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
// Pixels are stored row by row, so index y * 16 + x puts (0,0) at argb.front() and (15,15) at
// argb.back(). The tests compare those two pixels because front lies inside the covered quarter
// and back lies in the fully transparent rest.
std::vector<std::uint8_t> OverlayFile() {
    std::vector<std::uint32_t> px(256, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[static_cast<std::size_t>(y * 16 + x)] = 0x80FFFFFFu;
    return test::RgbaPng(16, 16, px);
}

class IconSetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts on fresh fakes. It then creates the empty sets folder that AddSet and
        // LoadFromFolder work in.
        fake::ResetAllFakes();
        fake::Dirs().AddFolder(kSets);
    }
    // Clear gives back every picture the catalogue made, so no icon outlives its test
    // (FiveFilesWithoutOverlay checks this through the icon store's live count).
    void TearDown() override { sets.Clear(); }

    // A set folder with the given files of 001..006 (numbers).
    void AddSet(const std::u16string& name, std::vector<int> files = {1, 2, 3, 4, 5}) {
        fake::Dirs().AddFolder(kSets + name);
        for (int n : files) {
            // One character after "00" only spells 001 to 009, so `files` must hold numbers 1 to
            // 9; number 6 becomes the overlay file.
            const std::u16string file = kSets + name + u"/00" + static_cast<char16_t>(u'0' + n) + u".png";
            fake::Dirs().AddFile(file, n == 6 ? OverlayFile() : StatePng(n));
        }
    }
    // A set's 16-pixel picture of a kind as the fakes hold it; nullptr when the set has none.
    const fake::FakePicture* Shown(int set, TPictureKind kind) {
        // GetIconSet gives nullptr for an index out of range and Picture gives 0 for no picture,
        // so Shown returns nullptr in both cases.
        const TIconSet* s = sets.GetIconSet(set);
        const IconHandle icon = s != nullptr ? sets.Picture(*s, kind, 16, false) : 0;
        return icon != 0 ? fake::IconStore().Picture(icon) : nullptr;
    }
    // The blue channel of a picture's pixel; -1 when there is no picture.
    int Blue(int set, TPictureKind kind, int x = 15, int y = 15) {
        const fake::FakePicture* p = Shown(set, kind);
        // The default point (15,15) lies outside the overlay's top-left quarter. For an internet
        // picture it therefore reads the state picture's colour: with five files, Blue(0,
        // IdleInet) is 10, like Idle.
        return p == nullptr ? -1 : static_cast<int>(p->argb[static_cast<std::size_t>(y * p->width + x)] & 0xFF);
    }

    TIconSets sets;
};

using K = TPictureKind;
// The order follows the files: kStates[i] is file 00(i+1), so its blue is (i + 1) * 10. kInternet
// pairs with the first four entries only, because Down has no internet variant.
constexpr TPictureKind kStates[] = {K::Idle, K::Both, K::SentOnly, K::ReceivedOnly, K::Down};
constexpr TPictureKind kInternet[] = {K::IdleInet, K::BothInet, K::SentOnlyInet, K::ReceivedOnlyInet};

TEST_F(IconSetsTest, FiveFilesWithoutOverlay) {
    AddSet(u"Plain");
    sets.LoadIconSet(u"Plain");
    ASSERT_EQ(sets.Count(), 1);
    EXPECT_EQ(sets.GetIconSet(0)->Name, u"Plain");
    EXPECT_EQ(fake::Dirs().reads, 0) << "loading decodes nothing";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Blue(0, kStates[i]), (i + 1) * 10) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Blue(0, kInternet[i]), (i + 1) * 10) << "without overlay: the plain picture";
    EXPECT_EQ(Shown(0, K::Overlay), nullptr);
    sets.Clear();
    // The Live() check counts pictures in the fake icon store after Clear.
    EXPECT_EQ(fake::IconStore().Live(), 1u) << "only the app icon: Clear destroyed every picture";
}

TEST_F(IconSetsTest, SixFilesMakeTheOverlayAndTheInternetPictures) {
    AddSet(u"Full", {1, 2, 3, 4, 5, 6});
    sets.LoadIconSet(u"Full");
    ASSERT_EQ(sets.Count(), 1);
    const fake::FakePicture* overlay = Shown(0, K::Overlay);
    ASSERT_NE(overlay, nullptr);
    // The top-left pixel keeps the overlay file's half-transparent white, and the bottom-right one
    // stays fully transparent, so the picture was taken as decoded.
    EXPECT_EQ(overlay->argb.front(), 0x80FFFFFFu);
    EXPECT_EQ(overlay->argb.back() >> 24, 0u);
    for (int i = 0; i < 4; ++i) {
        const fake::FakePicture* plain = Shown(0, kStates[i]);
        const fake::FakePicture* inet = Shown(0, kInternet[i]);
        ASSERT_TRUE(plain && inet) << i;
        // Front lies in the overlay's covered quarter, so the blend changes it. Back lies outside,
        // so it keeps the state picture's pixel.
        EXPECT_NE(inet->argb.front(), plain->argb.front()) << i << ": the overlay's quarter";
        EXPECT_EQ(inet->argb.back(), plain->argb.back()) << i << ": the rest is the state picture";
    }
}

TEST_F(IconSetsTest, MissingRequiredFileAddsNothing) {
    AddSet(u"NoThree", {1, 2, 4, 5, 6});
    sets.LoadIconSet(u"NoThree");
    sets.LoadIconSet(u"NotThere");
    EXPECT_EQ(sets.Count(), 0);
    EXPECT_EQ(fake::Dirs().reads, 0) << "nothing is decoded before every file is known to exist";
}

TEST_F(IconSetsTest, BrokenPicturesAreLeftOutSilently) {
    AddSet(u"Broken");
    // This replaces 002.png with bytes that are no PNG. The file still exists, so the set is kept,
    // and only the picture made from it is missing.
    fake::Dirs().AddFile(std::u16string(kSets) + u"Broken/002.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    sets.LoadIconSet(u"Broken");
    ASSERT_EQ(sets.Count(), 1);
    EXPECT_EQ(Shown(0, K::Both), nullptr);
    // An internet picture is built on its state picture, so a broken 002 also leaves BothInet out.
    EXPECT_EQ(Shown(0, K::BothInet), nullptr);
    EXPECT_EQ((std::vector<int>{Blue(0, K::Idle), Blue(0, K::SentOnly), Blue(0, K::ReceivedOnly), Blue(0, K::Down)}),
              (std::vector<int>{10, 30, 40, 50}));
    EXPECT_EQ(Blue(0, K::IdleInet), 10);
    EXPECT_EQ(Blue(0, K::ReceivedOnlyInet), 40);
}

TEST_F(IconSetsTest, PicturesOfAnotherSizeFollowTheSizeRuleAndRefusedOnesAreNone) {
    // An 8 x 8 picture is taken at its own size: twice it is 16; an 11 x 11 one is centred. A
    // broken overlay counts as a missing one.
    AddSet(u"Small", {1, 3, 4, 5});
    // 8 divides 16, so each of the 8 x 8 pixels becomes a 2 x 2 block.
    fake::Dirs().AddFile(std::u16string(kSets) + u"Small/002.png", test::SolidPng(8, 8, 0xFF000022u));
    // 11 does not divide 16 and is smaller, so the picture is centred with transparent margins:
    // (0,0) is clear and (8,8) holds its colour.
    fake::Dirs().AddFile(std::u16string(kSets) + u"Small/003.png", test::SolidPng(11, 11, 0xFF000033u));
    // Only the four signature bytes: 006 exists but cannot be decoded.
    fake::Dirs().AddFile(std::u16string(kSets) + u"Small/006.png", {0x89, 'P', 'N', 'G'});
    sets.LoadIconSet(u"Small");
    ASSERT_EQ(sets.Count(), 1);
    const fake::FakePicture* both = Shown(0, K::Both);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->width, 16);
    EXPECT_EQ(both->argb.front(), 0xFF000022u) << "each pixel doubled";
    const fake::FakePicture* sent = Shown(0, K::SentOnly);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->width, 16);
    EXPECT_EQ(sent->argb.front() >> 24, 0u) << "a transparent margin";
    EXPECT_EQ(Blue(0, K::SentOnly, 8, 8), 0x33);
    EXPECT_EQ(Shown(0, K::Overlay), nullptr);
    EXPECT_EQ(Blue(0, K::BothInet, 8, 8), 0x22) << "without a readable overlay: the plain picture";

    // The system refuses every icon: the set is still there, without pictures.
    fake::IconBuilderStore().fail = true;
    AddSet(u"Refused", {1, 2, 3, 4, 5, 6});
    sets.LoadIconSet(u"Refused");
    ASSERT_EQ(sets.Count(), 2);
    for (int k = 0; k < kPictureKindCount; ++k) EXPECT_EQ(Shown(1, static_cast<TPictureKind>(k)), nullptr) << k;
}

TEST_F(IconSetsTest, OverlayWithAMissingBase) {
    // A base that failed has no internet variant; the others get theirs.
    AddSet(u"Mixed", {1, 2, 3, 4, 5, 6});
    // The base of Idle is broken, so Idle and IdleInet are missing, while the overlay and the
    // other three internet pictures are still made.
    fake::Dirs().AddFile(std::u16string(kSets) + u"Mixed/001.png", {1, 2, 3});
    sets.LoadIconSet(u"Mixed");
    EXPECT_EQ(Shown(0, K::Idle), nullptr);
    EXPECT_EQ(Shown(0, K::IdleInet), nullptr);
    EXPECT_NE(Shown(0, K::Overlay), nullptr);
    for (TPictureKind kind : {K::BothInet, K::SentOnlyInet, K::ReceivedOnlyInet}) EXPECT_NE(Shown(0, kind), nullptr);
}

TEST_F(IconSetsTest, OnlyVisibleNamedFoldersAreSets) {
    AddSet(u"zeta");
    AddSet(u"   ");
    AddSet(u"\t");
    AddSet(u"Hidden");
    AddSet(u"System");
    AddSet(u"alpha");
    AddSet(u"Beta");
    AddSet(u" padded ");
    // Hidden and System are added again with flags the listing must reject, so neither appears in
    // the names below. The blank names "   " and "\t" are left out too, while " padded " stays.
    fake::Dirs().AddFolder(std::u16string(kSets) + u"Hidden", true, false);
    fake::Dirs().AddFolder(std::u16string(kSets) + u"System", false, true);
    // A plain file at the top level must not count as a set.
    fake::Dirs().AddFile(std::u16string(kSets) + u"001.png", StatePng(1));  // a plain file
    for (int n = 1; n <= 5; ++n)  // sets inside "." or ".." would be the folder itself or its parent
        fake::Dirs().AddFile(std::u16string(kSets) + u"00" + static_cast<char16_t>(u'0' + n) + u".png", StatePng(n));

    sets.LoadFromFolder();
    std::vector<std::u16string> names;
    for (int i = 0; i < sets.Count(); ++i) names.push_back(sets.GetIconSet(i)->Name);
    // Sorted by name without regard to case ("alpha" before "Beta"); names kept as listed, blanks
    // and all.
    EXPECT_EQ(names, (std::vector<std::u16string>{u" padded ", u"alpha", u"Beta", u"zeta"}));
}

TEST_F(IconSetsTest, LoadFromFolderStartsAfresh) {
    AddSet(u"One");
    // The first load makes the Idle picture through Shown. The second load frees it, so
    // PictureCount is 0 until Blue builds the picture again.
    sets.LoadFromFolder();
    ASSERT_NE(Shown(0, K::Idle), nullptr);
    sets.LoadFromFolder();
    EXPECT_EQ(sets.Count(), 1);
    EXPECT_EQ(sets.PictureCount(), 0u) << "the pictures made before are freed";
    EXPECT_EQ(Blue(0, K::Idle), 10);

    // With the IconSets folder gone, loading yields an empty catalogue rather than keeping the old
    // sets.
    fake::ResetDirList();  // no IconSets folder at all
    sets.LoadFromFolder();
    EXPECT_EQ(sets.Count(), 0);
}

TEST_F(IconSetsTest, FindIconSet) {
    // The starting values 7 and -5 are there to show that FindIconSet always overwrites `index`.
    int index = 7;
    EXPECT_EQ(sets.FindIconSet(u"Default1", index), nullptr);
    EXPECT_EQ(index, -1);

    AddSet(u"Default1");
    AddSet(u"Default2");
    AddSet(u"Ärger");
    // "Default2" and "default2" differ only by case; both are loaded, as index 1 and index 3.
    AddSet(u"default2");
    sets.LoadIconSet(u"Default1");
    sets.LoadIconSet(u"Default2");
    sets.LoadIconSet(u"Ärger");
    sets.LoadIconSet(u"default2");
    struct Case {
        std::u16string name;
        int index;
    };
    // Matching ignores case, also for "Ä". An unknown or empty name gives index 0 and the first
    // set, not nullptr, once any set is loaded.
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
    // Count() itself is one past the end, and -1 is below it; both must give nullptr.
    EXPECT_EQ(sets.GetIconSet(sets.Count()), nullptr);
    EXPECT_EQ(sets.GetIconSet(-1), nullptr);
    ASSERT_NE(Shown(0, K::Idle), nullptr);
    sets.Clear();
    EXPECT_EQ(sets.Count(), 0);
    EXPECT_EQ(sets.GetIconSet(0), nullptr);
    EXPECT_EQ(sets.PictureCount(), 0u);
}

TEST_F(IconSetsTest, MaskedWayBelowCommonControls6) {
    // With the fake's version set below the version named in the test, every picture must be built
    // as a masked icon, not an alpha one.
    fake::IconBuilderStore().comCtlVersion = 0x50082;
    AddSet(u"Old", {1, 2, 3, 4, 5, 6});
    sets.LoadIconSet(u"Old");
    for (int k = 0; k < kPictureKindCount; ++k) EXPECT_NE(Shown(0, static_cast<TPictureKind>(k)), nullptr) << k;
    // Ten is every kind forced by the loop above: five states, four internet pictures and the
    // overlay, all with six files present.
    EXPECT_EQ(fake::IconBuilderStore().maskedIcons, 10);
    EXPECT_EQ(fake::IconBuilderStore().alphaIcons, 0);
    EXPECT_EQ(Shown(0, K::Overlay)->argb.front(), 0xFF808080u) << "the overlay's half alpha counts as opaque in a mask";
}


// ---------------------------------------------------------------------------------------------
// Pictures of every size, and the light pictures

// A picture file of a folder, told apart by its blue channel; the overlay (006) is half transparent.
void AddPicture(const std::u16string& folder, int n, int side, std::uint32_t blue) {
    const std::u16string file = folder + u"/00" + static_cast<char16_t>(u'0' + n) + u".png";
    // Only 006 is half transparent. The blue value fills the low bits, so base + n must stay below
    // 256 (the largest used here is 135).
    const std::uint32_t alpha = n == 6 ? 0x80000000u : 0xFF000000u;
    fake::Dirs().AddFile(file, test::SolidPng(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side),
                                              alpha | blue));
}
// Pictures 001-005 (and 006 when `overlay`) of one side in a folder; blue = base + n.
void AddPictures(const std::u16string& folder, int side, std::uint32_t base, bool overlay, std::vector<int> skip = {}) {
    fake::Dirs().AddFolder(folder);
    for (int n = 1; n <= (overlay ? 6 : 5); ++n)
        if (std::find(skip.begin(), skip.end(), n) == skip.end()) AddPicture(folder, n, side, base + static_cast<std::uint32_t>(n));
}

// Sized holds the sizes 16, 24 and 32, plus light pictures of 16 and 32. The folders /40, /024 and
// /16 are all there and must all be ignored.
class SizedPicturesTest : public IconSetsTest {
protected:
    void SetUp() override {
        IconSetsTest::SetUp();
        const std::u16string set = std::u16string(kSets) + u"Sized";
        AddPictures(set, 16, 10, true);                  // blue 11-16
        AddPictures(set + u"/24", 24, 20, true);         // 21-26
        AddPictures(set + u"/32", 32, 30, false);        // 31-35, no overlay
        AddPictures(set + u"/40", 40, 40, true, {3});    // lacks 003: ignored
        AddPictures(set + u"/024", 24, 90, true);        // not a size name
        AddPictures(set + u"/16", 16, 95, true);         // the top level is the 16-pixel size
        AddPictures(set + u"/light", 16, 110, false);    // 111-115
        AddPictures(set + u"/light/32", 32, 130, false); // 131-135
        AddPictures(std::u16string(kSets) + u"Plain", 16, 200, true);
        // The counter is reset so that loadListings counts only the listings LoadFromFolder itself
        // makes.
        fake::Dirs().listings = 0;
        sets.LoadFromFolder();
        loadListings = fake::Dirs().listings;
        ASSERT_EQ(sets.Count(), 2);
        // Sets are sorted by name, so "Plain" is at index 0 and "Sized" at index 1.
        sized = sets.GetIconSet(1);
        plain = sets.GetIconSet(0);
        ASSERT_EQ(plain->Name, u"Plain");
    }
    const fake::FakePicture* Shown(const TIconSet& set, TPictureKind kind, int size, bool light) {
        const IconHandle icon = sets.Picture(set, kind, size, light);
        return icon != 0 ? fake::IconStore().Picture(icon) : nullptr;
    }
    using IconSetsTest::Shown;
    static std::uint32_t At(const fake::FakePicture& p, int x, int y) {
        return p.argb[static_cast<std::size_t>(y * p.width + x)];
    }

    const TIconSet* sized = nullptr;
    const TIconSet* plain = nullptr;
    int loadListings = 0;  // folders listed by LoadFromFolder
};

TEST_F(SizedPicturesTest, TheSizesASetHoldsAreItsCompleteSizeFolders) {
    EXPECT_EQ(loadListings, 1) << "loading lists the sets' folder, no set's size folders";
    // 40 lacks 003, "024" is no size name, and /16 repeats the top level, so only 16, 24 and 32
    // remain.
    EXPECT_EQ(sets.Family(*sized, false).Sizes, (std::vector<int>{16, 24, 32}));
    // The 32 folder has no 006, so overlays exist in 16 and 24 only.
    EXPECT_EQ(sets.Family(*sized, false).OverlaySizes, (std::vector<int>{16, 24}));
    EXPECT_EQ(sets.Family(*sized, true).Sizes, (std::vector<int>{16, 32}));
    EXPECT_TRUE(sets.Family(*sized, true).OverlaySizes.empty());
    // A set without a light folder hands out the same family object for both flags.
    EXPECT_EQ(&sets.Family(*plain, true), &sets.Family(*plain, false)) << "no light pictures: its own";
    EXPECT_EQ(sets.Family(*plain, false).Sizes, (std::vector<int>{16}));
    // Read once per set.
    const int listings = fake::Dirs().listings;
    // The Sized family was listed by the calls above, so these calls must not list any folder
    // again.
    sets.Family(*sized, true);
    sets.Picture(*sized, TPictureKind::Idle, 24, false);
    EXPECT_EQ(fake::Dirs().listings, listings);
}

TEST_F(SizedPicturesTest, ASetWhosePicturesWentMissingSinceLoadingShowsNone) {
    // The Plain family has not been read in this test yet, so the first Family call lists the
    // folder now. It finds 003 missing, and the set has no size at all.
    fake::Dirs().nodes.erase(std::u16string(kSets) + u"Plain/003.png");
    EXPECT_TRUE(sets.Family(*plain, false).Sizes.empty());
    EXPECT_EQ(sets.Picture(*plain, TPictureKind::Idle, 16, false), 0u);
    EXPECT_NE(sets.Picture(*sized, TPictureKind::Idle, 16, false), 0u);
}

TEST_F(SizedPicturesTest, EachSizeComesFromTheSetsPictureByTheSizeRule) {
    struct Case {
        const char* what;
        TPictureKind kind;
        int size;
        bool light;
        // The mask 0xFFFFFF drops alpha, leaving the base + n value of the file used. For example,
        // 48 is a multiple of 24, so its picture is file 001 of /24: 20 + 1 = 21.
        std::uint32_t centreBlue;  // the colour in the middle of the picture
        bool margins;              // transparent corners
    };
    const Case cases[] = {
        {"16: the top level", TPictureKind::Idle, 16, false, 11, false},
        {"24: its own size", TPictureKind::Both, 24, false, 22, false},
        {"32: its own size", TPictureKind::Down, 32, false, 35, false},
        {"48: twice 24, the largest size it is a multiple of", TPictureKind::Idle, 48, false, 21, false},
        {"64: twice 32", TPictureKind::SentOnly, 64, false, 33, false},
        {"20: 24 scaled down", TPictureKind::ReceivedOnly, 20, false, 24, false},
        {"28: 32 scaled down", TPictureKind::Idle, 28, false, 31, false},
        {"40: only smaller sizes, 32 centred (the 40 folder lacks 003)", TPictureKind::Idle, 40, false, 31, true},
        {"overlay 32: twice its 16", TPictureKind::Overlay, 32, false, 16, false},
        {"overlay 48: twice its 24", TPictureKind::Overlay, 48, false, 26, false},
        {"light 16", TPictureKind::Idle, 16, true, 111, false},
        {"light 32", TPictureKind::Both, 32, true, 132, false},
        {"light 24: its 32 scaled down", TPictureKind::Down, 24, true, 135, false},
        {"light overlay: the set's own (the light folder has none)", TPictureKind::Overlay, 24, true, 26, false},
    };
    for (const Case& c : cases) {
        const fake::FakePicture* p = Shown(*sized, c.kind, c.size, c.light);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->width, c.size) << c.what;
        EXPECT_EQ(p->height, c.size) << c.what;
        const std::uint32_t centre = At(*p, c.size / 2, c.size / 2);
        EXPECT_EQ(centre & 0xFFFFFFu, c.centreBlue) << c.what;
        // Without margins the corners are as opaque as the centre. With margins they are
        // transparent: 32 centred in 40 leaves 4 pixels on each side.
        EXPECT_EQ(At(*p, 0, 0) >> 24, c.margins ? 0u : centre >> 24) << c.what;
        EXPECT_EQ(At(*p, c.size - 1, c.size - 1) >> 24, c.margins ? 0u : centre >> 24) << c.what;
    }
}

TEST_F(SizedPicturesTest, InternetPicturesLayTheOverlayOfTheSameSizeOverTheState) {
    // The sizes 20 and 48 have no folder of their own, so their overlay and state pictures are
    // derived by the same size rule before being laid together.
    for (int size : {16, 20, 24, 32, 48}) {
        const fake::FakePicture* state = Shown(*sized, TPictureKind::Both, size, false);
        const fake::FakePicture* overlay = Shown(*sized, TPictureKind::Overlay, size, false);
        const fake::FakePicture* inet = Shown(*sized, TPictureKind::BothInet, size, false);
        ASSERT_TRUE(state && overlay && inet) << size;
        EXPECT_EQ(inet->width, size);
        const std::uint32_t mixed = At(*inet, size / 2, size / 2);
        // The centre must differ from both sources: the half-transparent overlay is blended over
        // the opaque state, not pasted in place of it.
        EXPECT_NE(mixed, At(*state, size / 2, size / 2)) << size << ": the overlay shows";
        EXPECT_NE(mixed, At(*overlay, size / 2, size / 2)) << size << ": over the state picture";
    }
    // A set without overlay: the internet pictures are the state pictures.
    const std::u16string folder = std::u16string(kSets) + u"NoOverlay";
    AddPictures(folder, 16, 60, false);
    AddPictures(folder + u"/24", 24, 70, false);
    sets.LoadIconSet(u"NoOverlay");
    // LoadIconSet appends, so the set just loaded is the last one.
    const TIconSet* bare = sets.GetIconSet(sets.Count() - 1);
    const fake::FakePicture* inet = Shown(*bare, TPictureKind::IdleInet, 24, false);
    ASSERT_NE(inet, nullptr);
    // Without an overlay, IdleInet at 24 is the Idle file of /24 itself: opaque, blue 70 + 1.
    EXPECT_EQ(At(*inet, 12, 12), 0xFF000000u | 71u);
    EXPECT_EQ(Shown(*bare, TPictureKind::Overlay, 24, false), nullptr);
}

TEST_F(SizedPicturesTest, PicturesAreMadeOnFirstUseOnceAndBrokenFilesAreReadOnce) {
    const std::size_t decodedAtLoad = sets.DecodedFileCount();
    const IconHandle first = sets.Picture(*sized, TPictureKind::Idle, 24, false);
    ASSERT_NE(first, 0u);
    // The first use decodes exactly one file; the second call returns the kept handle without
    // decoding again.
    EXPECT_EQ(sets.DecodedFileCount(), decodedAtLoad + 1);
    EXPECT_EQ(sets.Picture(*sized, TPictureKind::Idle, 24, false), first) << "kept";
    EXPECT_EQ(sets.DecodedFileCount(), decodedAtLoad + 1);
    // A broken file in a size folder: no picture, and the file is not read again.
    fake::Dirs().AddFile(std::u16string(kSets) + u"Sized/24/002.png", {0x89, 'P', 'N', 'G'});
    EXPECT_EQ(sets.Picture(*sized, TPictureKind::Both, 24, false), 0u);
    const std::size_t after = sets.DecodedFileCount();
    EXPECT_EQ(sets.Picture(*sized, TPictureKind::Both, 24, false), 0u);
    EXPECT_EQ(sets.DecodedFileCount(), after);
    // A size that cannot be made.
    EXPECT_EQ(sets.Picture(*sized, TPictureKind::Idle, 0, false), 0u);
    EXPECT_EQ(sets.Picture(*sized, TPictureKind::Idle, 100000, false), 0u);
    // Clear gives every picture back.
    const std::size_t live = fake::IconStore().Live();
    EXPECT_GT(sets.PictureCount(), 0u);
    sets.Clear();
    // Only Idle at 24 became an icon in this test; the broken file and the impossible sizes made
    // none, so Clear lowers the live count by one.
    EXPECT_EQ(fake::IconStore().Live(), live - 1) << "the one picture made (the broken ones are none)";
}

}  // namespace
}  // namespace pv
