// The settings window's controls as the settings form keeps them: filling, loading an entry, the
// preview row, applying, the buttons, the options menu and the width of the opened lists; and the
// window's placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "build_config.h"
#include "platform/utf.h"
#include "unit/program_fixture.h"

namespace pv::test {
namespace {

using I = TControlId;

// Each test starts with three icon sets in this order, so index 0 of the icon set list is
// Default1, 1 is Default2 and 2 is Mono. Default2 is given only files 1 to 5, and the preview
// tests count on that.
class SettingsFormTest : public ProgramFixture {
protected:
    // The base SetUp runs first. The sets are added before any test calls Start, so the started
    // program's icon set list holds exactly these three.
    void SetUp() override {
        ProgramFixture::SetUp();
        AddSet(u"Default1");
        AddSet(u"Default2", {1, 2, 3, 4, 5});
        AddSet(u"Mono");
    }
    // Dereferences the fixture's program, so it is valid only between Start and the reset of
    // program.
    TProgram& F() { return *program; }
    const TSettingsControls& C() { return program->Settings()->Controls(); }
    // Each picture the preview of a set places, as (its blue channel, which tells the file apart; x;
    // y; size).
    using TDrawn = std::vector<std::tuple<int, int, int, int>>;
    // Asks the form where the preview of set index places its pictures in rect at dpi, and reads
    // each picture's centre pixel. Its low byte, the blue channel, names the file. The result is
    // -1 when the store has no such picture or the picture has no pixels.
    TDrawn PreviewDraws(int index, TRect rect, int dpi) {
        TDrawn out;
        for (const TPlacedPicture& d : F().Settings()->IconSetPreview(index, rect, dpi)) {
            const fake::FakePicture* p = fake::IconStore().Picture(d.Picture);
            // For a 16 x 16 picture the centre pixel is argb[16 / 2 * 16 + 16 / 2] = argb[136].
            const int blue = p == nullptr || p->argb.empty()
                                 ? -1
                                 : static_cast<int>(p->argb[static_cast<std::size_t>(p->height / 2 * p->width + p->width / 2)] & 0xFF);
            // A missing picture counts as width 0 here, so it fails this check unless the
            // placement's size is 0 too.
            EXPECT_EQ(p != nullptr ? p->width : 0, d.Size) << "drawn at its own size";
            out.emplace_back(blue, d.X, d.Y, d.Size);
        }
        return out;
    }
    // Uses the icon list's own item box, 229 x 22 at the origin, and keeps only the blue of each
    // placed picture, in drawing order.
    std::vector<int> PreviewBlues(int index, int dpi = 96) {
        std::vector<int> blues;
        for (const auto& d : PreviewDraws(index, {0, 0, 229, 22}, dpi)) blues.push_back(std::get<0>(d));
        return blues;
    }
    // Counts the checked radio buttons, from 0 to 2. The tests expect exactly 1 whenever the
    // all-interfaces entry is loaded.
    static int RadiosChecked(const TSettingsControls& c) {
        return static_cast<int>(c.RadioBtnAlways.Checked) + static_cast<int>(c.RadioBtnOnly.Checked);
    }
};

// Before any interface is added, the interface list holds only the all-interfaces entry, and that
// entry is selected.
TEST_F(SettingsFormTest, StartUpFillsBothListsAndTheTexts) {
    Start();
    EXPECT_EQ(Shown().ComboBoxIconSet.Items, std::vector<std::u16string>(3, u"")) << "one empty item per icon set";
    EXPECT_EQ(Shown().ComboBoxIntf.Items, std::vector<std::u16string>{u"All interfaces (Sum)"});
    EXPECT_EQ(Shown().ComboBoxIntf.ItemIndex, 0);
    EXPECT_EQ(Shown().LabelIntf.Caption, u"Interface:");
    EXPECT_EQ(Shown().LabelIcons.Caption, u"Icons:");
    EXPECT_EQ(Shown().BtnOk.Caption, u"OK");
    EXPECT_EQ(Shown().BtnCancel.Caption, u"Cancel");
    EXPECT_EQ(Shown().BtnApply.Caption, u"Apply");
    EXPECT_EQ(Shown().CheckBoxShowIcon.Caption, u"Show icon");
    EXPECT_EQ(Shown().RadioBtnAlways.Caption, u"Always");
    EXPECT_EQ(Shown().RadioBtnOnly.Caption, u"Only");
    EXPECT_EQ(Shown().CheckBoxShowInet.Caption, u"Internet pictures");
    // The project version's first two numbers: major.minor of major.minor.patch.
    const std::string_view version = kProjectVersion;
    // The second dot is searched from one past the first. For "1.4.2" the dots are at 1 and 3, so
    // substr(0, 3) gives "1.4". Without a second dot, find returns npos and the whole string is
    // kept.
    const std::string_view majorMinor = version.substr(0, version.find('.', version.find('.') + 1));
    EXPECT_EQ(Shown().LabelVersion.Caption, u"Version " + Utf8ToUtf16(majorMinor));
    EXPECT_FALSE(Shown().BtnApply.Enabled);
    EXPECT_EQ(F().Settings()->MainMenu().Find(u"MenuItemLang")->Caption, u"Language/") << "no text 21 in the file";
    // The options menu: order, separator, check marks from the options.
    const TMenuItem& opts = *F().Settings()->MainMenu().Find(u"MenuItemOpts");
    std::vector<std::u16string> names;
    for (const auto& i : opts.Items) names.push_back(i->Name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"MenuItemStartup", u"MenuItemExcludeSvc", u"MenuItemBytes",
                                                   u"MenuItemShowRates", u"MenuItemExitSeparator", u"MenuItemExit"}));
    // Index 4 is the separator between the four option items and the exit item.
    EXPECT_TRUE(opts.Items[4]->IsSeparator());
    // The check marks follow the options a fresh program starts with: startup and bytes on,
    // services and rates off.
    EXPECT_TRUE(F().Settings()->MainMenu().Find(u"MenuItemStartup")->Checked);
    EXPECT_FALSE(F().Settings()->MainMenu().Find(u"MenuItemExcludeSvc")->Checked);
    EXPECT_TRUE(F().Settings()->MainMenu().Find(u"MenuItemBytes")->Checked);
    EXPECT_FALSE(F().Settings()->MainMenu().Find(u"MenuItemShowRates")->Checked);
}

// The three cases show that a text equal to "Language" in any letter case stands alone, while any
// other word gets the English word and a slash in front.
TEST_F(SettingsFormTest, LanguageMenuCaptionKeepsAnEnglishWordAlone) {
    struct Case {
        std::u16string text, caption;
    };
    for (const Case& c : {Case{u"LANGUAGE", u"LANGUAGE"}, Case{u"Language", u"Language"},
                          Case{u"Sprache", u"Language/Sprache"}}) {
        // Each case loads a one-line table whose English section holds only text 21, before the
        // program starts.
        LangTable().LoadFromText(u"[English]\n21=" + c.text + u"\n");
        Start();
        EXPECT_EQ(F().Settings()->MainMenu().Find(u"MenuItemLang")->Caption, c.caption);
        // Dropping the program lets the next Start build a new menu from the next table.
        program.reset();
    }
}

// The click handler is bound when the entry is created, not when the settings list is filled. A
// rebuild also keeps the handler on every icon.
TEST_F(SettingsFormTest, EveryIconAnswersClicksFromItsStartAndTheRebuiltListShowsTheAllEntry) {
    Start();
    // Added as the sampling adds it: nothing refills the settings window's list.
    TInterfaceEntry& lan = *F().Intfs()->AddIntf(fake::MakeRow(1, u"LAN", u"Intel"));
    // A new entry's icon answers clicks at once.
    ASSERT_TRUE(static_cast<bool>(IconOf(lan).OnMouseUp));
    // The bound handler is the tray click: it queues the click for the main window.
    IconOf(lan).OnMouseUp(IconOf(lan), TMouseButton::Left, 0, 0, 0);
    // One left-button release queues exactly one tray action for the main window.
    EXPECT_EQ(view.trayActionsPosted, 1);

    // An empty alias, and an alias of spaces only, both show the description alone. An alias with
    // a description shows as "alias (description)".
    AddIntf(2, u"", u"Wireless");
    AddIntf(3, u"   ", u"Blank alias");
    // Item 2 is selected before the refill, so the check below shows that the refill itself
    // returns the selection to item 0.
    F().Settings()->SelectIntfItem(2);
    F().Settings()->FillInterfaceList();
    EXPECT_EQ(Shown().ComboBoxIntf.Items,
              (std::vector<std::u16string>{u"All interfaces (Sum)", u"LAN (Intel)", u"Wireless", u"Blank alias"}));
    EXPECT_EQ(Shown().ComboBoxIntf.ItemIndex, 0) << "a rebuild shows the all-interfaces entry";
    // Index 0 is the all-interfaces entry, so all four icons are checked, its own included.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(static_cast<bool>(IconOf(Entry(i)).OnMouseUp)) << i;
}

// Entry(0) is the all-interfaces entry. Loading it shows the two radio buttons and puts the
// internet check box at top 123. Loading an interface shows the icon check box instead and moves
// the internet box up to 104.
TEST_F(SettingsFormTest, LoadingAnEntryShowsItsChoices) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    TInterfaceEntry& wifi = AddIntf(2, u"WLAN");
    lan.OwnIcon = true;
    lan.InetIcon = false;
    lan.IconSet = u"MONO";
    wifi.OwnIcon = false;
    wifi.InetIcon = true;
    wifi.IconSet = u"Default2";
    struct Case {
        int item;
        bool allOwn;
        bool showIcon, showInet;
        int inetTop;
        int iconsIndex;
    };
    const Case cases[] = {
        {0, true, false, true, 123, 0},  // all-interfaces: Default1, shown always
        {0, false, false, true, 123, 0}, // all-interfaces, shown only as fallback
        {1, true, true, false, 104, 2},  // set found without regard to case
        {2, true, false, true, 104, 1},
    };
    for (const Case& c : cases) {
        // Only the all-interfaces cases read this flag. Always is checked when it is set, and Only
        // when it is clear.
        Entry(0).OwnIcon = c.allOwn;
        F().Settings()->ComboSelect(I::ComboBoxIntf, c.item);
        const TSettingsControls& s = Shown();
        const bool isAll = c.item == 0;
        EXPECT_EQ(s.CheckBoxShowIcon.Visible, !isAll) << c.item;
        EXPECT_EQ(s.RadioBtnAlways.Visible, isAll) << c.item;
        EXPECT_EQ(s.RadioBtnOnly.Visible, isAll) << c.item;
        EXPECT_EQ(s.CheckBoxShowInet.Top, c.inetTop) << c.item;
        EXPECT_EQ(RadiosChecked(s), 1) << "exactly one radio button is selected";
        if (isAll) {
            EXPECT_EQ(s.RadioBtnAlways.Checked, c.allOwn);
            EXPECT_EQ(s.RadioBtnOnly.Checked, !c.allOwn);
        } else {
            EXPECT_EQ(s.CheckBoxShowIcon.Checked, c.showIcon) << c.item;
        }
        EXPECT_EQ(s.CheckBoxShowInet.Checked, c.showInet) << c.item;
        EXPECT_EQ(s.ComboBoxIconSet.ItemIndex, c.iconsIndex) << c.item;
        // Loading copies the entry into the controls; that is no pending change, so Apply stays
        // disabled.
        EXPECT_FALSE(s.BtnApply.Enabled) << c.item;
    }
}

// Every change is tried against every load, 3 x 3 = 9 runs, so no pairing of a change with a load
// leaves Apply enabled.
TEST_F(SettingsFormTest, LoadingAnEntryNeverLeavesApplyEnabled) {
    Start();
    AddIntf(1, u"LAN");
    // Every way of changing the controls enables Apply; every way of loading an entry disables it.
    const std::vector<std::function<void()>> changes = {
        [&] { F().Settings()->ControlClicked(I::CheckBoxShowIcon); },
        [&] { F().Settings()->ControlClicked(I::CheckBoxShowInet); },
        [&] { F().Settings()->ComboSelect(I::ComboBoxIconSet, 2); },
    };
    const std::vector<std::function<void()>> loads = {
        [&] { F().Settings()->ComboSelect(I::ComboBoxIntf, 0); },
        [&] { F().Settings()->ShowForIntf(Entry(1).Key); },
        [&] { F().ApplyLangTexts(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
        for (std::size_t j = 0; j < loads.size(); ++j) {
            // LAN is loaded before each change, so its check boxes are shown and Apply starts
            // disabled. The assert below then shows that the change alone enabled it.
            F().Settings()->ComboSelect(I::ComboBoxIntf, 1);
            changes[i]();
            EXPECT_TRUE(Shown().BtnApply.Enabled) << i;
            loads[j]();
            EXPECT_FALSE(Shown().BtnApply.Enabled) << i << " " << j;
        }
}

// With OwnIcon set, loading the all-interfaces entry checks Always. Clicking the checked button
// must therefore not count as a change, while clicking the other one must.
TEST_F(SettingsFormTest, RadioButtonsExcludeEachOtherAndTheSelectedOneChangesNothing) {
    Start();
    Entry(0).OwnIcon = true;
    F().Settings()->SelectIntfItem(0);
    F().Settings()->ControlClicked(I::RadioBtnAlways);
    EXPECT_FALSE(Shown().BtnApply.Enabled) << "selecting the selected button is no change";
    F().Settings()->ControlClicked(I::RadioBtnOnly);
    EXPECT_TRUE(Shown().RadioBtnOnly.Checked);
    EXPECT_FALSE(Shown().RadioBtnAlways.Checked);
    EXPECT_TRUE(Shown().BtnApply.Enabled);
    F().Settings()->ControlClicked(I::RadioBtnAlways);
    EXPECT_EQ(RadiosChecked(Shown()), 1);
    EXPECT_TRUE(Shown().RadioBtnAlways.Checked);
}

// The all-interfaces entry is applied as Only, with LAN's icon off, so no interface shows its own
// icon. Apply then sets the in-memory fallback mark and shows the all-interfaces icon.
TEST_F(SettingsFormTest, ApplyForTheAllEntryStoresTheChoiceAndSetsTheFallbackMark) {
    Start();
    TInterfaceEntry& all = Entry(0);
    AddIntf(1, u"LAN").OwnIcon = false;
    F().Settings()->SelectIntfItem(0);

    F().Settings()->ControlClicked(I::RadioBtnOnly);
    // Index 2 is Mono in the fixture's set order.
    F().Settings()->ComboSelect(I::ComboBoxIconSet, 2);
    F().Settings()->ControlClicked(I::BtnApply);
    EXPECT_FALSE(all.OwnIcon);
    EXPECT_TRUE(all.FallbackIcon);
    EXPECT_TRUE(IconOf(all).Visible()) << "no interface shows its icon: the fallback is shown";
    EXPECT_EQ(all.IconSet, u"Mono");
    EXPECT_FALSE(Shown().BtnApply.Enabled);
    const std::string onlyFile = IntfsFile();
    // The file's first two bytes are skipped and the rest is decoded as UTF-16. Each key line ends
    // in CR LF under the entry's bracketed key.
    const std::u16string text = DecodeUtf16(std::string_view(onlyFile).substr(2), false);
    EXPECT_NE(text.find(u"[{PULSIVO-ALL}]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Mono\r\n"), std::u16string::npos);
    EXPECT_EQ(text.find(u"Fallback"), std::u16string::npos) << "the fallback mark is never stored";

    // Switching back to Always clears the fallback mark. The internet click flips InetIcon from
    // the 1 stored above to 0.
    F().Settings()->ControlClicked(I::RadioBtnAlways);
    F().Settings()->ControlClicked(I::CheckBoxShowInet);
    F().Settings()->ControlClicked(I::BtnApply);
    EXPECT_TRUE(all.OwnIcon);
    EXPECT_FALSE(all.FallbackIcon);
    EXPECT_FALSE(all.InetIcon);
    EXPECT_TRUE(IconOf(all).Visible());
    const std::u16string text2 = DecodeUtf16(std::string_view(IntfsFile()).substr(2), false);
    EXPECT_NE(text2.find(u"OwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono"), std::u16string::npos);
    EXPECT_EQ(text2.find(u"Fallback"), std::u16string::npos);
}

// Mono's five files are replaced by solid pictures whose blue is 0xA1 to 0xA5. Any shown blue
// above 0xA0 therefore proves a Mono picture, while Default1's blues are 10 to 60.
TEST_F(SettingsFormTest, AnAppliedSetShowsOnAShownIconAtOnce) {
    // Mono's pictures told apart from the others: blue 0xA0 + n.
    for (int n = 1; n <= 5; ++n)
        fake::Dirs().AddFile(kUiSets + std::u16string(u"Mono/00") + static_cast<char16_t>(u'0' + n) + u".png",
                             SolidPng(16, 16, 0xFF0000A0u + static_cast<std::uint32_t>(n)));
    Start();
    TInterfaceEntry& all = Entry(0);
    // Visibility and states are refreshed once, so the all-interfaces icon has a current picture
    // before the set changes.
    F().Display()->RefreshIconVisibility();
    F().Display()->ShowStates();
    ASSERT_TRUE(IconOf(all).Visible());
    // Reads the centre pixel of the 16 x 16 picture the icon shows, argb[8 * 16 + 8]. The result
    // is -1 when no picture is shown.
    const auto shownBlue = [&] {
        const fake::FakePicture* p = fake::IconStore().Picture(IconOf(all).CurrentIcon());
        return p == nullptr ? -1 : static_cast<int>(p->argb[8 * 16 + 8] & 0xFF);
    };
    ASSERT_LT(shownBlue(), 0xA0);
    F().Settings()->SelectIntfItem(0);
    F().Settings()->ComboSelect(I::ComboBoxIconSet, 2);  // Mono
    F().Settings()->ControlClicked(I::BtnApply);
    ASSERT_EQ(all.IconSet, u"Mono");
    // The check runs right after Apply, with no timer tick between: applying must redraw the shown
    // icon itself.
    EXPECT_GT(shownBlue(), 0xA0) << "the new set's picture, without waiting for a tick";
}

// With the all-interfaces entry set to Only and no interface showing its icon, the refresh marks
// the fallback. Once LAN's icon is applied, the fallback icon must hide.
TEST_F(SettingsFormTest, ApplyForAnInterfaceShowsItsIconAndHidesTheFallback) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    Entry(0).OwnIcon = false;
    F().Display()->RefreshIconVisibility();
    ASSERT_TRUE(Entry(0).FallbackIcon);
    F().Settings()->SelectIntfItem(1);
    F().Settings()->ControlClicked(I::CheckBoxShowIcon);
    F().Settings()->ControlClicked(I::BtnApply);
    EXPECT_TRUE(lan.OwnIcon);
    EXPECT_TRUE(IconOf(lan).Visible());
    EXPECT_FALSE(IconOf(Entry(0)).Visible());
    EXPECT_FALSE(lan.FallbackIcon);
}

// A stored name that matches no set opens the list on index 0. ApplyChanges reports true without
// any click and stores that first set's name, Default1, replacing the unknown one.
TEST_F(SettingsFormTest, UnknownStoredSetOpensOnTheFirstSetAndApplyStoresItsName) {
    Start();
    TInterfaceEntry& lan = AddIntf(1, u"LAN");
    lan.IconSet = u"Gone";
    F().Settings()->SelectIntfItem(1);
    EXPECT_EQ(Shown().ComboBoxIconSet.ItemIndex, 0);
    EXPECT_TRUE(F().Settings()->ApplyChanges());
    EXPECT_EQ(lan.IconSet, u"Default1");
    const std::u16string text = DecodeUtf16(std::string_view(IntfsFile()).substr(2), false);
    EXPECT_NE(text.find(u"[" + lan.Key + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default1\r\n"), std::u16string::npos);
}

// The trim counter is read first, so the check counts only the trim done by OK.
TEST_F(SettingsFormTest, OkWithoutPendingChangesHidesAndWritesNothing) {
    Start();
    AddIntf(1, u"LAN");
    F().Settings()->ShowForIntf(Entry(1).Key);
    ASSERT_TRUE(view.visible);
    const int trims = fake::System().trims;
    F().Settings()->ControlClicked(I::BtnOk);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(fake::System().trims, trims + 1);
    // OK with nothing pending hides the window without writing the interface file.
    EXPECT_TRUE(IntfsFile().empty()) << "nothing was written";

    // With a pending change OK applies, then hides.
    F().Settings()->ShowForIntf(Entry(1).Key);
    // Toggling the icon box is a pending change, so this OK applies it, writes the file and then
    // hides.
    F().Settings()->ControlClicked(I::CheckBoxShowIcon);
    F().Settings()->ControlClicked(I::BtnOk);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(Entry(1).OwnIcon);
    EXPECT_FALSE(IntfsFile().empty());
}

// Cancel leaves OwnIcon as it was. The next showing loads the entry again, so the unsaved check
// does not come back.
TEST_F(SettingsFormTest, CancelDropsTheChoiceAndTheNextShowingReloads) {
    Start();
    AddIntf(1, u"LAN");
    F().Settings()->ShowForIntf(Entry(1).Key);
    F().Settings()->ControlClicked(I::CheckBoxShowIcon);
    F().Settings()->ControlClicked(I::BtnCancel);
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(Entry(1).OwnIcon);
    F().Settings()->ShowForIntf(Entry(1).Key);
    EXPECT_FALSE(Shown().CheckBoxShowIcon.Checked);
    EXPECT_TRUE(IntfsFile().empty());
}

// The directory list is cleared and only an empty sets folder is added, so the started program
// finds no icon set.
TEST_F(SettingsFormTest, WithoutIconSetsNothingCanBeAppliedAndOkKeepsTheWindowOpen) {
    fake::ResetDirList();
    fake::Dirs().AddFolder(kUiSets);
    Start();
    AddIntf(1, u"LAN");
    F().Settings()->ShowForIntf(Entry(1).Key);
    EXPECT_TRUE(Shown().ComboBoxIconSet.Items.empty());
    // With no items, the selection is -1. ApplyChanges then fails even with a pending change, so
    // OwK must leave the window shown and the entry unchanged.
    EXPECT_EQ(Shown().ComboBoxIconSet.ItemIndex, -1);
    F().Settings()->ControlClicked(I::CheckBoxShowIcon);
    EXPECT_FALSE(F().Settings()->ApplyChanges());
    F().Settings()->ControlClicked(I::BtnOk);
    EXPECT_TRUE(view.visible) << "a failed apply keeps the window open";
    EXPECT_FALSE(Entry(1).OwnIcon);
    F().Settings()->ControlClicked(I::BtnCancel);
    EXPECT_FALSE(view.visible);
    EXPECT_TRUE(IntfsFile().empty());
}

TEST_F(SettingsFormTest, PreviewDrawsSixPictures34PixelsApartAndSkipsMissingOnes) {
    Start();
    // Default2, index 1, has no overlay sizes, since it was added with files 1 to 5 only.
    ASSERT_TRUE(F().Sets()->Family(*F().Sets()->GetIconSet(1), false).OverlaySizes.empty());
    // Default1's files 001-006 are blue 10, 20, ... 60 (the overlay 60 at its centre).
    const auto blueOf = [](int file) { return file * 10; };
    // At 96 dpi the pictures start 4 pixels right of the rectangle and are 34 apart: 10 + 4 = 14,
    // then 48, up to 14 + 5 * 34 = 184. They are centred vertically: 50 + (22 - 16) / 2 = 53.
    EXPECT_EQ(PreviewDraws(0, {10, 50, 239, 72}, 96),
              (TDrawn{{blueOf(1), 14, 53, 16}, {blueOf(2), 48, 53, 16}, {blueOf(3), 82, 53, 16}, {blueOf(4), 116, 53, 16},
                  {blueOf(5), 150, 53, 16}, {blueOf(6), 184, 53, 16}}));
    // Default2 lacks file 6, so only five pictures are placed.
    EXPECT_EQ(PreviewDraws(1, {0, 0, 229, 22}, 96).size(), 5u) << "no overlay picture: an empty sixth place";
    // At 150 %: the cells are 24 wide, 51 apart, and the pictures are 24 pixels too (the set's
    // 16-pixel picture centred on margins: the size rule).
    EXPECT_EQ(PreviewDraws(0, {0, 0, 344, 33}, 144),
              (TDrawn{{blueOf(1), 6, 5, 24}, {blueOf(2), 57, 5, 24}, {blueOf(3), 108, 5, 24}, {blueOf(4), 159, 5, 24},
                  {blueOf(5), 210, 5, 24}, {blueOf(6), 261, 5, 24}}));
    // At 200 %: 32-pixel pictures, twice the 16-pixel ones.
    EXPECT_EQ(std::get<3>(PreviewDraws(0, {0, 0, 458, 44}, 192).front()), 32);
    // There are three sets, so index 3 is past the end. Index -1 also yields no placements rather
    // than failing.
    EXPECT_TRUE(PreviewDraws(3, {0, 0, 229, 22}, 96).empty()) << "no set at that index";
    EXPECT_TRUE(PreviewDraws(-1, {0, 0, 229, 22}, 96).empty());
}

// The light pictures' blues are the dark ones plus 100, so 110 marks light file 1. Partial is
// added as index 3.
TEST_F(SettingsFormTest, PreviewTakesTheLightPicturesOfASetThatHasThemWhateverTheTaskbar) {
    // The window is light on either taskbar: a set's light pictures are those that show on it.
    AddLightPictures(u"Default2", {1, 2, 3, 4, 5, 6});
    AddLightPictures(u"Mono", {1, 2, 3, 4, 5});
    AddSet(u"Partial");
    // Partial's light folder lacks file 5, so the whole set falls back to its own pictures. Mono's
    // light folder has files 1 to 5 but not 6, so it shows light pictures with the set's own
    // overlay, 60.
    AddLightPictures(u"Partial", {1, 2, 3, 4});
    Start();
    const struct {
        const char* what;
        int index;
        std::vector<int> blues;
    } cases[] = {
        {"no light pictures: its own", 0, {10, 20, 30, 40, 50, 60}},
        {"light pictures with their own overlay", 1, {110, 120, 130, 140, 150, 160}},
        {"light pictures and the set's overlay", 2, {110, 120, 130, 140, 150, 60}},
        {"a light folder without 005: its own", 3, {10, 20, 30, 40, 50, 60}},
    };
    // Both taskbar modes must give the same pictures: the choice depends only on which light files
    // the set has.
    for (const bool lightTaskbar : {false, true}) {
        SwitchTaskbarMode(lightTaskbar);
        const char* taskbar = lightTaskbar ? " (light taskbar)" : " (dark taskbar)";
        for (const auto& c : cases) {
            EXPECT_EQ(PreviewBlues(c.index), c.blues) << c.what << taskbar;
            EXPECT_EQ(PreviewBlues(c.index, 144), c.blues) << c.what << " at 150 %" << taskbar;
        }
    }
}

// Reading from the cases, the width is the widest caption plus 8 (12 at 150 %). The scroll bar's
// 17 is added when there are more than 16 items. The result is raised to the control's width and
// capped at 800 (1200 at 150 %).
TEST_F(SettingsFormTest, OpenedListWidth) {
    struct Case {
        int widest, items, dpi, expected;
    };
    const int sb = 17;
    const Case cases[] = {
        {500, 16, 96, 508},        // widest caption + 8
        {500, 17, 96, 508 + sb},   // more items than shown at once: a scroll bar
        {426, 16, 96, 435},        // narrower than the control: the control's width
        {427, 16, 96, 435},
        {428, 16, 96, 436},
        {426, 17, 96, 451},
        {1000, 3, 96, 800},        // capped
        {795, 40, 96, 800},
        {750, 16, 144, 762},       // at 150 %: padding 12, cap 1200, control 653
        {1500, 16, 144, 1200},
        {100, 16, 144, 653},
    };
    for (const Case& c : cases) {
        // 435 at 96 dpi, and 653 at 144, where 435 * 1.5 = 652.5. The scroll bar width is passed
        // unscaled.
        const int control = ScaleByDpi(435, c.dpi);
        EXPECT_EQ(DropDownWidth(c.widest, c.items, 16, sb, control, c.dpi), c.expected) << c.widest << " " << c.items;
    }
    Start();
    // The interface list holds one item after Start, so no scroll bar is added: 500 + 8 = 508.
    EXPECT_EQ(F().Settings()->ComboDropDownWidth(I::ComboBoxIntf, 500, sb, 435, 96), 508);
    // Three items with no caption width give 0 + 8, which is raised to the 229 control width.
    EXPECT_EQ(F().Settings()->ComboDropDownWidth(I::ComboBoxIconSet, 0, sb, 229, 96), 229) << "items without text";
    F().Settings()->Controls().ComboBoxIconSet.Items.clear();
    // A result of 0 means the width is left as it is.
    EXPECT_EQ(F().Settings()->ComboDropDownWidth(I::ComboBoxIconSet, 0, sb, 229, 96), 0)
        << "an empty list keeps its width";
}

// The disk's files are copied first, so any write during the clicks would show as a difference at
// the end.
TEST_F(SettingsFormTest, OptionItemsToggleTheirOptionsAndWriteNothing) {
    Start();
    TMenuItem& bytes = *F().Settings()->MainMenu().Find(u"MenuItemBytes");
    TMenuItem& svc = *F().Settings()->MainMenu().Find(u"MenuItemExcludeSvc");
    const bool round = F().Opts()->UseRound;
    const auto filesBefore = fake::Disk().files;
    // Each click flips the option and the item's check mark together. A second click restores
    // both.
    bytes.OnClick(bytes);
    EXPECT_EQ(F().Opts()->UseRound, !round);
    EXPECT_EQ(bytes.Checked, !round);
    bytes.OnClick(bytes);
    EXPECT_EQ(F().Opts()->UseRound, round);
    EXPECT_EQ(bytes.Checked, round);
    svc.OnClick(svc);
    EXPECT_TRUE(F().Opts()->ExcludeSvc);
    EXPECT_TRUE(svc.Checked);
    TMenuItem& rates = *F().Settings()->MainMenu().Find(u"MenuItemShowRates");
    // The rates item carries its command id besides its handler.
    EXPECT_EQ(rates.Command, kCmdShowRates);
    rates.OnClick(rates);
    EXPECT_TRUE(F().Opts()->ShowRates);
    EXPECT_TRUE(rates.Checked);
    EXPECT_EQ(F().Opts()->UseRound, round) << "each item flips its own option";
    EXPECT_TRUE(F().Opts()->ExcludeSvc);
    EXPECT_EQ(fake::Disk().files, filesBefore) << "the options file is written only at the next save";
}

// The exit item sets the exiting state and ends the message loop exactly once.
TEST_F(SettingsFormTest, ExitItemEndsTheProgram) {
    Start();
    TMenuItem& exit = *F().Settings()->MainMenu().Find(u"MenuItemExit");
    exit.OnClick(exit);
    EXPECT_TRUE(F().Exiting());
    EXPECT_EQ(view.loopEnds, 1);
}

// A control's rectangle in design pixels. An auto-sized label takes its text's size when it is
// shown; its design size stands for that text here.
TRect RectOf(const TControl& c) { return {c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}; }
// The comparisons are strict, so rectangles that only share an edge, as when a.Right == b.Left, do
// not overlap.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
// The comparisons are inclusive, so a rectangle contains itself and one lying along its edge.
bool Contains(const TRect& outer, const TRect& inner) {
    return outer.Left <= inner.Left && inner.Right <= outer.Right && outer.Top <= inner.Top && inner.Bottom <= outer.Bottom;
}
// Converts to UTF-8 for the failure messages below.
std::string NameOf(const TControl& c) { return Utf16ToUtf8(c.Name); }

// What the layout must satisfy with the all-interfaces entry loaded and with an interface loaded
// (each shows other controls, and the internet check box moves): every control lies inside the
// client area, the labels on the glass at its bottom and nothing else there; no two controls overlap
// but for the frame around the ones it groups; the Tab key goes through the controls in reading order.
TEST_F(SettingsFormTest, LayoutInsideTheClientAreaWithoutOverlapAndTabStopsInReadingOrder) {
    Start();
    AddIntf(1, u"LAN", u"Intel");
    const TRect client{0, 0, design::kClientWidth, design::kClientHeight};
    // The glass band is the bottom kGlassBottom pixels of the client area.
    const int glassTop = design::kClientHeight - design::kGlassBottom;
    for (const int item : {0, 1}) {
        SCOPED_TRACE(item == 0 ? "all interfaces" : "an interface");
        F().Settings()->ComboSelect(I::ComboBoxIntf, item);
        std::vector<const TControl*> shown;
        for (const TControl* c : C().All())
            if (c->Visible) shown.push_back(c);
        // The floor of ten shown controls makes an empty or filtered-out list fail instead of
        // passing with nothing to check.
        ASSERT_GE(shown.size(), 10u);

        for (const TControl* c : shown) {
            const TRect r = RectOf(*c);
            // An auto-sized control's width comes from its text when shown, so only its anchor is
            // checked: the right edge when right-aligned, the left edge otherwise, and the top.
            if (c->AutoSize) {
                const int anchor = c->RightAligned ? r.Right : r.Left;
                EXPECT_TRUE(anchor >= 0 && anchor <= client.Right && r.Top >= 0 && r.Top < client.Bottom) << NameOf(*c);
            } else {
                EXPECT_TRUE(Contains(client, r)) << NameOf(*c) << " leaves the client area";
            }
            // Glowing controls must start at or below the glass top. All others must end at or
            // above it, so nothing straddles the line.
            if (c->Glow) {
                EXPECT_GE(r.Top, glassTop) << NameOf(*c) << " stands on the glass";
            } else {
                EXPECT_LE(r.Bottom, glassTop) << NameOf(*c) << " reaches into the glass";
            }
        }

        // Each unordered pair is checked once, because j starts past i.
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const TControl& a = *shown[i];
                const TControl& b = *shown[j];
                // When either control is a frame, it must hold the other whole or not touch it at
                // all. When both are frames, a is taken as the frame.
                if (a.Kind == TControlKind::Bevel || b.Kind == TControlKind::Bevel) {
                    const TRect frame = RectOf(a.Kind == TControlKind::Bevel ? a : b);
                    const TRect other = RectOf(a.Kind == TControlKind::Bevel ? b : a);
                    EXPECT_TRUE(Contains(frame, other) || !Overlap(frame, other))
                        << NameOf(a) << " and " << NameOf(b) << ": a frame holds a control whole or not at all";
                } else {
                    EXPECT_FALSE(Overlap(RectOf(a), RectOf(b))) << NameOf(a) << " overlaps " << NameOf(b);
                }
            }

        std::vector<const TControl*> stops;
        for (const TControl* c : shown) {
            // Only labels and frames go without a tab stop, marked by a negative TabOrder. Every
            // other shown control must have one.
            const bool focusable = c->Kind != TControlKind::Label && c->Kind != TControlKind::Bevel;
            EXPECT_EQ(c->TabOrder >= 0, focusable) << NameOf(*c) << ": tab stop";
            if (c->TabOrder >= 0) stops.push_back(c);
        }
        // Sorted by TabOrder, each next stop must have a distinct order and come later by row
        // first, then by column. Two controls on one row therefore go left to right.
        std::sort(stops.begin(), stops.end(), [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
        for (std::size_t i = 1; i < stops.size(); ++i) {
            const TControl& before = *stops[i - 1];
            const TControl& after = *stops[i];
            EXPECT_NE(before.TabOrder, after.TabOrder) << NameOf(before) << " and " << NameOf(after) << " share a tab stop";
            EXPECT_TRUE(std::pair(before.Top, before.Left) < std::pair(after.Top, after.Left))
                << "Tab goes from " << NameOf(before) << " to " << NameOf(after) << ", against the reading order";
        }
    }
}

// The controls are built without a program, so these are the design's defaults. Indexing by a
// control's Id must return that very control.
TEST_F(SettingsFormTest, ControlsOfTheDesign) {
    const TSettingsControls c;
    for (const TControl* x : c.All()) EXPECT_EQ(&c[x->Id], x) << NameOf(*x);
    EXPECT_TRUE(c.BtnOk.Default);
    EXPECT_FALSE(c.BtnCancel.Default);
    EXPECT_FALSE(c.BtnApply.Enabled);
    // The 16 rows match the 16 passed to DropDownWidth above, and the 22-pixel item height matches
    // the preview rectangle's height.
    EXPECT_EQ(c.ComboBoxIntf.DropDownCount, 16);
    EXPECT_EQ(c.ComboBoxIconSet.ItemHeight, 22);
    EXPECT_TRUE(c.LabelWeb.RightAligned);
}

// ---------------------------------------------------------------------------------------------
// The window's place: the settings form alone, with an empty interface list and no icon sets.

class SettingsPlacementTest : public ::testing::Test {
protected:
    void SetUp() override { SetUpDesktop(view); }
    // The form holds the list and the options, so it is destroyed first, and the shared fakes are
    // reset only after all three are gone.
    void TearDown() override {
        form.reset();
        intfs.reset();
        opts.reset();
        fake::ResetFakes();
    }
    // Built on first use and reset, so tests that need no interface get an empty list.
    TInterfaceList& Intfs() {
        if (!intfs) {
            intfs = std::make_unique<TInterfaceList>(snapshot, nullptr);
            intfs->Reset();
        }
        return *intfs;
    }
    // Builds the options and the form on first use. It calls Intfs first, so the list exists
    // before the form that refers to it. The icon sets stay empty and the actions are default.
    TSettingsForm& Form() {
        if (!form) {
            opts = std::make_unique<TOptions>();
            form = std::make_unique<TSettingsForm>(view, Intfs(), sets, *opts, TSettingsActions{});
        }
        return *form;
    }
    // Sets both the view's bounds and the screen's window rectangle, so the form reads the same
    // place from either.
    void Place(TRect r) {
        view.bounds = r;
        fake::Screens().windowRect = r;
    }

    fake::FakeMainWindowView view;
    TIconSets sets;
    std::unique_ptr<TOptions> opts;
    TTableSnapshot snapshot;
    std::unique_ptr<TInterfaceList> intfs;
    std::unique_ptr<TSettingsForm> form;
};

// Centring uses the monitor's full rectangle, not its work area. On monitor 1, (1920 - 483) / 2 =
// 718 and (1080 - 335) / 2 = 372, where the 1040 work area would give 352.
TEST_F(SettingsPlacementTest, CentresOnTheCursorMonitorTruncatingTowardZero) {
    fake::Screens().monitors.clear();
    fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    fake::Screens().AddMonitor(2, {1920, 0, 1920 + 1280, 1024}, {1920, 0, 3200, 1024});
    fake::Screens().AddMonitor(3, {-1601, -301, -1, 899}, {-1601, -301, -1, 859});
    struct Case {
        TPoint cursor;
        TRect expected;
    };
    // Monitor 3: width 1600, height 1200; (1600 - 483) / 2 = 558, (1200 - 335) / 2 = 432.
    for (Case c : {Case{{10, 10}, {718, 372, 718 + 483, 372 + 335}},
                   Case{{2500, 500}, {1920 + 398, 344, 1920 + 398 + 483, 344 + 335}},
                   Case{{-50, -50}, {-1601 + 558, -301 + 432, -1601 + 558 + 483, -301 + 432 + 335}},
                   Case{{5000, 5000}, {1920 + 398, 344, 1920 + 398 + 483, 344 + 335}}}) {
        // The window starts at the origin in each case, so no case depends on where the previous
        // one left it.
        Place({0, 0, 483, 335});
        fake::Screens().cursor = c.cursor;
        Form().CenterOnCursorMonitor();
        EXPECT_EQ(view.bounds, c.expected) << c.cursor.X << "," << c.cursor.Y;
    }
}

// The window keeps one instance across the cases, so each move starts from the size and scale the
// previous one left.
TEST_F(SettingsPlacementTest, CentresWithTheSizeTheWindowTakesOnAMonitorOfAnotherScale) {
    fake::Screens().monitors.clear();
    fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96);
    fake::Screens().AddMonitor(2, {1920, 0, 1920 + 2560, 1440}, {1920, 0, 1920 + 2560, 1400}, 144);
    fake::Screens().AddMonitor(3, {-2560, -360, 0, 1080}, {-2560, -360, 0, 1040}, 144);
    // At 150 % the window is 723 x 503: (2560 - 723) / 2 = 918, (1440 - 503) / 2 = 468.
    ASSERT_EQ(view.BoundsSizeAtDpi(144), (TSize{723, 503}));
    struct Case {
        const char* what;
        TPoint cursor;
        TRect expected;
        std::uint32_t dpi;
    };
    // One window, moved from each place to the next.
    const Case cases[] = {
        {"96 to 144", {3000, 700}, {1920 + 918, 468, 1920 + 918 + 723, 468 + 503}, 144},
        {"144 to the same monitor", {4000, 100}, {1920 + 918, 468, 1920 + 918 + 723, 468 + 503}, 144},
        {"144 to another monitor at 144", {-100, 500},
         {-2560 + 918, -360 + 468, -2560 + 918 + 723, -360 + 468 + 503}, 144},
        {"144 back to 96", {500, 500}, {719, 372, 719 + 482, 372 + 335}, 96},
    };
    for (const Case& c : cases) {
        fake::Screens().cursor = c.cursor;
        Form().CenterOnCursorMonitor();
        EXPECT_EQ(view.bounds, c.expected) << c.what;
        EXPECT_EQ(view.dpi, c.dpi) << c.what;
    }
}

// (400 - 403) / 2 is -1.5, truncated to -1 on both axes, which gives (-1, -1)-(402, 302).
TEST_F(SettingsPlacementTest, MonitorLargerThanWindowOddDifferenceTruncatesTowardZero) {
    // A window wider than its monitor: the negative half truncates toward zero (-1, not -2).
    fake::Screens().monitors.clear();
    fake::Screens().AddMonitor(1, {0, 0, 400, 300}, {0, 0, 400, 300});
    Place({0, 0, 403, 303});
    Form().CenterOnCursorMonitor();
    EXPECT_EQ(view.bounds, (TRect{-1, -1, 402, 302}));
}

// If the cursor position or the monitor info cannot be read, no bounds are set at all.
TEST_F(SettingsPlacementTest, NoCursorOrNoMonitorLeavesTheWindowWhereItIs) {
    Place({5, 6, 105, 106});
    fake::Screens().cursorFails = true;
    Form().CenterOnCursorMonitor();
    EXPECT_EQ(view.setBounds, 0);
    fake::Screens().cursorFails = false;
    fake::Screens().infoFails = true;
    Form().CenterOnCursorMonitor();
    EXPECT_EQ(view.setBounds, 0);
}

// The window is 582 - 100 = 482 wide, so on monitor 2 its left edge is 1920 + 719 = 2639.
TEST_F(SettingsPlacementTest, ShowingFromHiddenRecentresShowingWhileVisibleKeepsPosition) {
    fake::Screens().monitors.clear();
    fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    fake::Screens().AddMonitor(2, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040});
    Place({100, 100, 582, 435});
    fake::Screens().cursor = {3000, 500};
    Form().ShowSettings();
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.bounds.Left, 1920 + (1920 - 482) / 2) << "re-centred on the cursor's monitor";
    // Moved while visible, the window must stay where it was put when shown again.
    Place({300, 200, 782, 535});
    Form().ShowSettings();
    EXPECT_EQ(view.bounds, (TRect{300, 200, 782, 535})) << "a visible window keeps its place";
}

// The traces use a 400 x 300 window. At y -321 the bottom is at -21, more than 20 above, so y
// becomes 0. At x -371 only 29 pixels show, so x becomes 0. At x 1901 only 19 show, so x becomes
// 1920 - 400 = 1520. A top 10 above the bottom moves to 1040 / 2 = 520.
TEST_F(SettingsPlacementTest, RescueRulesInTheirOrder) {
    // Work area (0, 0)-(1920, 1040); window 400 x 300.
    struct Case {
        const char* what;
        TPoint at;
        TPoint expected;
    };
    const Case cases[] = {
        {"inside", {100, 100}, {100, 100}},
        {"top: whole window more than 20 px above", {100, -321}, {100, 0}},
        {"top: 20 px above exactly stays", {100, -320}, {100, -320}},
        {"left: less than 30 px visible", {-371, 100}, {0, 100}},
        {"left: 30 px visible stays", {-370, 100}, {-370, 100}},
        {"right: less than 20 px visible", {1901, 100}, {1520, 100}},
        {"right: 20 px visible stays", {1900, 100}, {1900, 100}},
        {"bottom: top 10 px above the bottom goes to half the bottom", {100, 1030}, {100, 520}},
        {"bottom: 20 px visible stays", {100, 1020}, {100, 1020}},
        {"left then bottom", {-500, 1100}, {0, 520}},
        {"top then right", {2000, -400}, {1520, 0}},
    };
    for (const Case& c : cases) {
        Place({c.at.X, c.at.Y, c.at.X + 400, c.at.Y + 300});
        // The window's monitor: the work area of monitor 1 whatever the window's position.
        Form().ShowInWorkArea();
        EXPECT_EQ((TPoint{view.bounds.Left, view.bounds.Top}), c.expected) << c.what;
        // The rules only move the window; its width is kept.
        EXPECT_EQ(view.bounds.Width(), 400) << c.what;
    }
}

// A minimised window gets the show command and then the restore command, in that order.
TEST_F(SettingsPlacementTest, ShowInWorkAreaShowsAndRestoresAMinimisedWindow) {
    view.minimized = true;
    Form().ShowInWorkArea();
    EXPECT_EQ(view.showCommands, (std::vector<int>{sw::kShow, sw::kRestore}));
    EXPECT_TRUE(view.visible);
    EXPECT_FALSE(view.minimized);
}

// The lower-case copy changes only the ASCII letters A to Z. The assert makes sure it differs from
// the key, so the case-insensitive case is not vacuous.
TEST_F(SettingsPlacementTest, ShowForIntfFindsTheEntryWithoutRegardToCaseAndIgnoresUnknownKeys) {
    const std::u16string key = Intfs().AddIntf(fake::MakeRow(1, u"LAN", u"Adapter"))->Key;
    Form().FillInterfaceList();
    std::u16string lower = key;
    for (char16_t& ch : lower)
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
    ASSERT_NE(lower, key) << "the key has letters";
    struct Case {
        const char* what;
        std::u16string key;
        bool shown;
        int item;
    };
    const Case cases[] = {
        {"the key", key, true, 1},
        {"the key in lower case", lower, true, 1},
        {"the all-interfaces key in lower case", u"{pulsivo-all}", true, 0},
        {"an unknown key", u"{00000000-0000-0000-0000-000000000000}", false, 1},
        {"an empty key", u"", false, 1},
    };
    // Each case starts hidden, with item 1 selected and no foreground window, and the show count
    // is recorded. An ignored key must leave all three as they were.
    for (const Case& c : cases) {
        Form().HideAndTrimMemory();
        Form().SelectIntfItem(1);
        fake::Windows().foreground.clear();
        const int shows = view.shows;
        Form().ShowForIntf(c.key);
        EXPECT_EQ(view.visible, c.shown) << c.what;
        EXPECT_EQ(view.shows, shows + (c.shown ? 1 : 0)) << c.what;
        EXPECT_EQ(Form().Controls().ComboBoxIntf.ItemIndex, c.item) << c.what;
        EXPECT_EQ(fake::Windows().foreground,
                  c.shown ? std::vector<WindowHandle>{view.handle} : std::vector<WindowHandle>{})
            << c.what;
    }
}

// Hiding sends one hide command and trims the working set once.
TEST_F(SettingsPlacementTest, HideAndTrimMemoryHidesTheWindowAndTrimsTheWorkingSet) {
    view.visible = true;
    Form().HideAndTrimMemory();
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.showCommands, (std::vector<int>{sw::kHide}));
    EXPECT_EQ(fake::System().trims, 1);
}

}  // namespace
}  // namespace pv::test
