// The activity tick and the tray display: picture choice, tips, which icons are shown, and what
// the tick leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/program.h"
#include "fakes/fake_dir_list.h"
#include "fakes/fake_files.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tray.h"
#include "netmon/interface_table.h"
#include "platform/utf.h"
#include "platform/errors.h"
#include "platform/taskbar.h"
#include "platform/utf.h"
#include "settings/language_table.h"
#include "base/text.h"
#include "timing/tick_timer.h"
#include "unit/soak_fixture.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

constexpr const char16_t* kSets = test::kSoakSets;
constexpr const char16_t* kLocal = test::kSoakLocal;
constexpr char16_t kCrLf[] = u"\r\n";

TEST(PictureChoice, ByLinkActivityAndInternet) {
    using K = TPictureKind;
    struct Case {
        std::int32_t link;
        bool received, sent, inetIcon, internet;
        TPictureKind expected;
    };
    const Case cases[] = {
        {kLinkDown, true, true, true, true, K::Down},  // link down wins over counters, no internet variant
        {kLinkDown, false, false, false, false, K::Down},
        {kLinkUp, false, false, false, false, K::Idle},
        {kLinkUp, true, true, false, true, K::Both},
        {kLinkUp, false, true, true, false, K::SentOnly},  // internet pictures need connectivity too
        {kLinkUp, true, false, false, false, K::ReceivedOnly},
        {kLinkUp, false, false, true, true, K::IdleInet},
        {kLinkUp, true, true, true, true, K::BothInet},
        {kLinkUp, false, true, true, true, K::SentOnlyInet},
        {kLinkUp, true, false, true, true, K::ReceivedOnlyInet},
        {0, false, false, true, true, K::IdleInet},  // a fresh all-interfaces entry counts as not down
    };
    for (const Case& c : cases) {
        TInterfaceEntry e;
        e.LinkState = c.link;
        e.Received = c.received;
        e.Sent = c.sent;
        e.InetIcon = c.inetIcon;
        e.Internet = c.internet;
        EXPECT_EQ(TTrayDisplay::PictureKindOf(e), c.expected)
            << c.link << c.received << c.sent << c.inetIcon << c.internet;
    }
}

// The program on a machine whose icon sets the test lays out itself.
class TrayDisplayCatalogueTest : public test::ProgramOnFakesTest {
protected:
    // An icon set folder whose pictures are told apart by their blue channel (base + n).
    void AddSet(const std::u16string& name, int base) {
        fake::Dirs().AddFolder(kSets + name);
        for (int n = 1; n <= 5; ++n) {
            const std::u16string file = kSets + name + u"/00" + static_cast<char16_t>(u'0' + n) + u".png";
            fake::Dirs().AddFile(file, test::SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(base + n)));
        }
    }
    // The timer empties the snapshot when it is created: set the table after starting.
    void Start() {
        program = std::make_unique<TProgram>(view);
        program->Initialise();
        ASSERT_FALSE(program->Terminated());
    }
    // The settings file as a user leaves it who chose "only" for the all-interfaces icon.
    static void StoreAllInterfacesShowOnly() {
        fake::Disk().AddFile(std::u16string(kLocal) + u"\\Pulsivo\\PvoIntfs.ini",
                             "\xFF\xFE" + EncodeUtf16Le(u"[{PULSIVO-ALL}]\r\nOwnIcon=0\r\n"));
    }
    TInterfaceEntry& All() { return *program->Intfs()->ByIndex(0); }
    TInterfaceEntry& Entry(int i) { return *program->Intfs()->ByIndex(i); }
    // The tray icon the program keeps for an entry (every entry has one).
    TTrayIcon& IconOf(const TInterfaceEntry& entry) const {
        TTrayIcon* icon = program->Display()->TrayIconOf(entry);
        if (icon == nullptr) ADD_FAILURE() << "an entry without its tray icon";
        return *icon;
    }
    // The blue channel in the middle of the picture an icon shows now (its current picture in the fake store).
    int ShownBlue(const TInterfaceEntry& e) {
        const fake::FakePicture* p = fake::IconStore().Picture(IconOf(e).CurrentIcon());
        if (p == nullptr || p->argb.empty()) return -1;
        // The middle pixel: a picture centred on margins has transparent corners.
        return static_cast<int>(p->argb[static_cast<std::size_t>(p->height / 2 * p->width + p->width / 2)] & 0xFF);
    }
    TMibIfRow2 Row(std::uint32_t n, std::u16string alias, std::u16string description) {
        TMibIfRow2 r = fake::MakeRow(n, std::move(alias), std::move(description));
        r.ReceiveLinkSpeed = 100000000;
        return r;
    }

    std::map<std::u16string, std::uint32_t> NumbersOfAStart(const std::vector<std::uint32_t>& rows);
};

// The program on a machine with two icon sets: Default1's pictures are blue 11-15, Default2's 21-25.
class TrayDisplayTest : public TrayDisplayCatalogueTest {
protected:
    void SetUp() override {
        TrayDisplayCatalogueTest::SetUp();
        AddTwoSets();
    }
    void AddTwoSets() {
        AddSet(u"Default1", 10);
        AddSet(u"Default2", 20);
    }
};

TEST_F(TrayDisplayTest, EveryEntryHasAnIconOfItsOwnThatLeavesTheTrayWithIt) {
    Start();
    SetTable({Row(1, u"LAN", u"Intel"), Row(2, u"WiFi", u"Atheros")});
    Tick();
    ASSERT_EQ(program->Intfs()->Count(), 3);
    std::set<const TTrayIcon*> icons;
    for (int i = 0; i < 3; ++i) {
        const TTrayIcon& icon = IconOf(Entry(i));
        EXPECT_EQ(icon.IntfKey, Entry(i).Key) << i;
        icons.insert(&icon);
    }
    EXPECT_EQ(icons.size(), 3u) << "one icon per entry";
    EXPECT_EQ(fake::Windows().Count(HiddenWindowKind::TrayIcon), 3);
    EXPECT_FALSE(IconOf(Entry(1)).Visible()) << "an interface's icon starts hidden";

    // LAN shows its icon; then its row leaves the table.
    Entry(1).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    ASSERT_TRUE(IconOf(Entry(1)).Visible());
    const std::size_t shown = fake::Shell().shown.size();
    SetTable({Row(2, u"WiFi", u"Atheros")});
    Tick();
    ASSERT_EQ(program->Intfs()->Count(), 2);
    EXPECT_EQ(fake::Shell().shown.size(), shown - 1) << "LAN's icon left the notification area";
    EXPECT_EQ(fake::Windows().Count(HiddenWindowKind::TrayIcon), 2) << "and was freed";

    program->ShutDown();
    EXPECT_TRUE(fake::Shell().shown.empty());
    EXPECT_EQ(fake::Windows().Count(HiddenWindowKind::TrayIcon), 0);
}

TEST_F(TrayDisplayTest, FirstTickShowsTheAllInterfacesIconThroughTheFallback) {
    StoreAllInterfacesShowOnly();  // and no interface has an icon of its own
    Start();
    ASSERT_FALSE(All().OwnIcon);
    EXPECT_FALSE(program->Display()->IconsPrepared());
    EXPECT_FALSE(IconOf(All()).Visible()) << "nothing is shown before the first tick";
    Tick();
    EXPECT_TRUE(program->Display()->IconsPrepared());
    EXPECT_TRUE(All().FallbackIcon);
    EXPECT_TRUE(IconOf(All()).Visible());
    EXPECT_FALSE(All().OwnIcon) << "the fallback does not change the stored choice";
    EXPECT_EQ(All().LinkState, kLinkDown) << "no interface up";
    EXPECT_EQ(ShownBlue(All()), 15) << "Default1's link-down picture";
    EXPECT_EQ(IconOf(All()).Hint(), u"All interfaces (Summary)");
    EXPECT_EQ(fake::Shell().shown.size(), 1u);
}

TEST_F(TrayDisplayTest, LaunchMakesTheFirstIconsPictureAheadAndTheWindowsControlsFollowTheFirstIcon) {
    // Whether the all-interfaces icon shows by its own choice or as the fallback, and in which set:
    // the picture the first tick hands to the shell is made before that tick, and only that one.
    struct Case {
        const char* what;
        std::string stored;  // the all-interfaces entry's section
        int downBlue;        // of the set's link-down picture
    } cases[] = {
        {"own choice, default set", "", 15},
        {"fallback", "OwnIcon=0\r\n", 15},
        {"another set", "IconSet=Default2\r\n", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program.reset();
        view = fake::FakeMainWindowView{};
        fake::ResetMachine(kLocal, kSets);
        AddTwoSets();
        if (!c.stored.empty())
            fake::Disk().AddFile(std::u16string(kLocal) + u"\\Pulsivo\\PvoIntfs.ini",
                                 "\xFF\xFE" + EncodeUtf16Le(u"[{PULSIVO-ALL}]\r\n" +
                                                            std::u16string(c.stored.begin(), c.stored.end())));
        fake::Application().arguments = {u"/tray"};
        Start();
        EXPECT_EQ(program->Sets()->DecodedFileCount(), 0u) << "nothing decoded before Launch";
        EXPECT_EQ(fake::Nlm().creates, 0) << "no connectivity manager at start";
        program->Launch();
        EXPECT_EQ(program->Sets()->PictureCount(), 1u);
        EXPECT_EQ(program->Sets()->DecodedFileCount(), 1u);
        EXPECT_EQ(fake::Nlm().creates, 0) << "the first icon does not wait for the connectivity manager";
        EXPECT_TRUE(fake::Shell().shown.empty()) << "the first icon waits for the first tick";
        EXPECT_FALSE(program->Display()->IconsPrepared());
        Tick();
        ASSERT_TRUE(IconOf(All()).Visible());
        EXPECT_EQ(ShownBlue(All()), c.downBlue);
        EXPECT_EQ(program->Sets()->DecodedFileCount(), 1u) << "the prepared picture is the one shown";
        EXPECT_EQ(fake::Nlm().creates, 1) << "made by the first connectivity pass";
    }
}

TEST_F(TrayDisplayTest, TrafficMovesThePictureAndTipOfTheFallbackIcon) {
    StoreAllInterfacesShowOnly();
    Start();
    TMibIfRow2 r = Row(1, u"LAN", u"Intel");
    SetTable({r});
    Tick();
    ASSERT_FALSE(All().OwnIcon);
    ASSERT_TRUE(All().FallbackIcon);
    ASSERT_TRUE(IconOf(All()).Visible());
    ASSERT_FALSE(IconOf(Entry(1)).Visible());
    // Each tick after the counters moved (or not): Default1's pictures are 11 idle, 12 both,
    // 13 sent only, 14 received only.
    struct Case {
        const char* what;
        std::uint64_t received, sent;
        int blue;
        std::u16string traffic;
    };
    const Case cases[] = {
        {"idle", 0, 0, 11, u"Sent: 0 B\r\nReceived: 0 B"},
        {"received", 1152, 0, 14, u"Sent: 0 B\r\nReceived: 1.13 KB"},
        {"sent", 0, 500, 13, u"Sent: 500 B\r\nReceived: 1.13 KB"},
        {"both", 1000, 1000, 12, u"Sent: 1.46 KB\r\nReceived: 2.10 KB"},
        {"idle again", 0, 0, 11, u"Sent: 1.46 KB\r\nReceived: 2.10 KB"},
    };
    for (const Case& c : cases) {
        r.InOctets += c.received;
        r.InUcastOctets += c.received;
        r.OutOctets += c.sent;
        r.OutUcastOctets += c.sent;
        SetTable({r});
        Tick();
        EXPECT_EQ(ShownBlue(All()), c.blue) << c.what;
        EXPECT_EQ(IconOf(All()).Hint(), u"All interfaces (Summary)\r\n" + c.traffic) << c.what;
    }
}

TEST_F(TrayDisplayTest, ExcludeSvcDecidesWhetherMulticastAloneMovesThePicture) {
    // Default2's pictures: 21 idle, 24 received only.
    for (bool excludeSvc : {true, false}) {
        Start();
        program->Opts()->ExcludeSvc = excludeSvc;
        TMibIfRow2 r = Row(1, u"LAN", u"Intel");
        r.InOctets = 1000;
        r.InUcastOctets = 600;
        r.InMulticastOctets = 400;
        SetTable({r});
        Tick();
        Entry(1).OwnIcon = true;
        program->Display()->RefreshIconVisibility();
        Tick();
        ASSERT_EQ(ShownBlue(Entry(1)), 21) << "idle before the multicast";
        r.InOctets += 64;
        r.InMulticastOctets += 64;
        SetTable({r});
        Tick();
        EXPECT_EQ(ShownBlue(Entry(1)), excludeSvc ? 21 : 24) << "ExcludeSvc=" << excludeSvc;
        EXPECT_EQ(ShownBlue(All()), excludeSvc ? 11 : 14) << "ExcludeSvc=" << excludeSvc;
    }
}

TEST_F(TrayDisplayTest, TipsHaveOneThreeOrFourLines) {
    TMibIfRow2 up = Row(1, u"LAN", u"Intel");
    up.InUcastOctets = 1152;
    up.OutUcastOctets = 500;
    TMibIfRow2 down = Row(2, u"WiFi", u"Atheros");
    down.OperStatus = 2;
    Start();
    SetTable({up, down});
    Tick();
    ASSERT_EQ(program->Intfs()->Count(), 3);
    Entry(1).OwnIcon = true;
    Entry(2).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    Tick();
    EXPECT_EQ(IconOf(Entry(1)).Hint(), std::u16string(u"LAN") + kCrLf + u"Speed: 100.0 Mbit/s" + kCrLf +
                                             u"Sent: 500 B" + kCrLf + u"Received: 1.13 KB");
    EXPECT_EQ(IconOf(Entry(2)).Hint(), u"WiFi (Atheros)") << "link down: the caption alone";
    // The all-interfaces entry is no longer shown (show-only would hide it; here it is show-always).
    EXPECT_EQ(IconOf(All()).Hint(), std::u16string(u"All interfaces (Summary)") + kCrLf + u"Sent: 500 B" + kCrLf +
                                          u"Received: 1.13 KB");

    program->Opts()->UseRound = false;
    SetTable({[&] {
                  TMibIfRow2 r = up;
                  r.OutUcastOctets = 1234567;
                  return r;
              }(),
              down});
    Tick();
    EXPECT_EQ(IconOf(Entry(1)).Hint(), std::u16string(u"LAN") + kCrLf + u"Speed: 100.0 Mbit/s" + kCrLf +
                                             u"Sent: 1 234 567 B" + kCrLf + u"Received: 1 152 B");
}

// The shell shows 127 characters of a tip: a long name gives way in its middle, the figures stay
// whole, with the options of amounts as they are and for the caption of a link that is down.
TEST_F(TrayDisplayTest, ALongNameIsShortenedAndNoFigureIsCut) {
    Start();
    const std::u16string alias = u"Intel(R) Ethernet" + std::u16string(kIfStringChars - 1 - 17 - 3, u'e') + u" #2";
    TMibIfRow2 up = Row(1, alias, u"Intel");
    up.InUcastOctets = 123456789;
    up.OutUcastOctets = 987654321;
    TMibIfRow2 down = Row(2, alias, std::u16string(kIfStringChars - 1, u'd'));
    down.OperStatus = 2;
    SetTable({up, down});
    Tick();
    Entry(1).OwnIcon = true;
    Entry(2).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    for (const bool rounded : {true, false}) {
        program->Opts()->UseRound = rounded;
        Tick();
        const std::u16string tip = IconOf(Entry(1)).Hint();
        const std::u16string figures = rounded ? u"\r\nSpeed: 100.0 Mbit/s\r\nSent: 941.90 MB\r\nReceived: 117.74 MB"
                                               : u"\r\nSpeed: 100.0 Mbit/s\r\nSent: 987 654 321 B\r\nReceived: 123 456 789 B";
        EXPECT_EQ(tip.size(), 127u) << rounded;
        EXPECT_TRUE(tip.ends_with(u"ee #2" + figures)) << Utf16ToUtf8(tip);
        EXPECT_EQ(tip.substr(0, 17), u"Intel(R) Ethernet");
        EXPECT_NE(tip.find(u'\u2026'), std::u16string::npos) << "the mark where the name was shortened";
        const std::u16string caption = IconOf(Entry(2)).Hint();
        EXPECT_EQ(caption.size(), 127u);
        EXPECT_TRUE(caption.ends_with(u"ddd)")) << "the caption keeps its end too";
    }
}

TEST_F(TrayDisplayTest, BlankAliasShowsInTheTipButNotInTheCaption) {
    Start();
    SetTable({Row(1, u"  ", u"Realtek")});
    Tick();
    Entry(1).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    Tick();
    const std::u16string hint = IconOf(Entry(1)).Hint();
    EXPECT_EQ(hint.substr(0, 4), std::u16string(u"  ") + kCrLf);
    EXPECT_EQ(IntfCaption(Entry(1)), u"Realtek");
}

TEST_F(TrayDisplayTest, VisibilityFollowsTheChoices) {
    Start();
    SetTable({Row(1, u"A", u"a"), Row(2, u"B", u"b")});
    Tick();
    struct Case {
        const char* what;
        bool allOwn, own1, own2;
        bool allShown, allFallback;
        int shellCalls;  // requests the refresh makes to the shell
    };
    const Case cases[] = {
        {"show always, no interface", true, false, false, true, false, 0},
        {"show always, one interface", true, true, false, true, false, 1},
        {"show only, no interface", false, false, false, true, true, 3},
        {"show only, one interface", false, true, false, false, false, 2},
        {"show only, last interface unticked", false, false, false, true, true, 2},
        {"nothing changed while the fallback shows", false, false, false, true, true, 0},
        {"show only, two interfaces", false, true, true, false, false, 3},
        {"nothing changed", false, true, true, false, false, 0},
    };
    for (const Case& c : cases) {
        All().OwnIcon = c.allOwn;
        Entry(1).OwnIcon = c.own1;
        Entry(2).OwnIcon = c.own2;
        const int before = fake::Shell().Count();
        program->Display()->RefreshIconVisibility();
        EXPECT_EQ(fake::Shell().Count() - before, c.shellCalls) << c.what;
        EXPECT_EQ(IconOf(All()).Visible(), c.allShown) << c.what;
        EXPECT_EQ(All().FallbackIcon, c.allFallback) << c.what;
        EXPECT_EQ(IconOf(Entry(1)).Visible(), c.own1) << c.what;
        EXPECT_EQ(IconOf(Entry(2)).Visible(), c.own2) << c.what;
        EXPECT_FALSE(fake::Shell().shown.empty()) << "some icon is always there: " << c.what;
    }
}

TEST_F(TrayDisplayTest, TheTickNeverShowsOrHidesAnIcon) {
    Start();
    SetTable({Row(1, u"A", u"a")});
    Tick();
    Entry(1).OwnIcon = true;  // not applied through the visibility refresh
    Tick();
    Tick();
    EXPECT_FALSE(IconOf(Entry(1)).Visible());
    EXPECT_TRUE(IconOf(All()).Visible());
}

TEST_F(TrayDisplayTest, IconShownFromHiddenStartsOnLinkDownThenTakesItsState) {
    TMibIfRow2 r = Row(1, u"A", u"a");
    Start();
    SetTable({r});
    Tick();
    Entry(1).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    EXPECT_TRUE(IconOf(Entry(1)).Visible());
    EXPECT_EQ(ShownBlue(Entry(1)), 25) << "the set's link-down picture";
    r.InOctets += 10;
    r.InUcastOctets += 10;
    SetTable({r});
    Tick();
    EXPECT_EQ(ShownBlue(Entry(1)), 24) << "received only";
}

TEST_F(TrayDisplayTest, HiddenIconTakesTheLinkDownPictureOfItsCurrentSet) {
    AddSet(u"Other", 40);
    Start();
    SetTable({Row(1, u"A", u"a")});
    Tick();  // the hidden icon is prepared with Default2's link-down picture
    Entry(1).IconSet = u"Other";
    Entry(1).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    EXPECT_EQ(ShownBlue(Entry(1)), 45) << "the picture follows the set chosen while hidden";
}

TEST_F(TrayDisplayCatalogueTest, FirstTickSwitchesTheIntervalLaterTicksLeaveItAlone) {
    AddSet(u"Default1", 10);
    Start();
    program->Launch();
    EXPECT_EQ(program->Timer()->Interval(), kStartInterval);
    Tick();
    EXPECT_EQ(program->Timer()->Interval(), program->TickPeriod());
    program->Timer()->SetInterval(100);  // the first-tick rule looks only at the value 100
    program->Timer()->SetInterval(250);
    Tick();
    EXPECT_EQ(program->Timer()->Interval(), 250u);
}

TEST_F(TrayDisplayCatalogueTest, EmptyCatalogueLeavesPicturesAndTipsAloneButShowsTheFallback) {
    Start();
    SetTable({Row(1, u"A", u"a")});
    ASSERT_EQ(program->Sets()->Count(), 0);
    Tick();
    Tick();
    EXPECT_TRUE(IconOf(All()).Visible()) << "visible with the application's own icon";
    EXPECT_EQ(IconOf(All()).CurrentIcon() != 0, true);
    EXPECT_EQ(IconOf(All()).Hint(), u"") << "no traffic tip";
    EXPECT_EQ(IconOf(All()).IconIndex(), 0);
}

TEST_F(TrayDisplayTest, AnIdleTickMakesNoShellCall) {
    std::vector<TMibIfRow2> rows;
    for (std::uint32_t n = 1; n <= 8; ++n) rows.push_back(Row(n, u"If", u"Adapter"));
    Start();
    SetTable(rows);
    Tick();
    for (int i = 1; i <= 8; ++i) Entry(i).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    Tick();
    Tick();
    const int before = fake::Shell().Count();
    Tick();
    Tick();
    EXPECT_EQ(fake::Shell().Count(), before);
    rows[3].OutOctets += 1;
    SetTable(rows);
    Tick();
    EXPECT_GT(fake::Shell().Count(), before) << "activity changes a picture and a tip";
}


// ---------------------------------------------------------------------------------------------
// The taskbar's picture size and colour mode

TEST_F(TrayDisplayCatalogueTest, PicturesHaveTheTaskbarsIconSizeAtEveryScale) {
    struct Case {
        std::uint32_t dpi;
        int size;
        bool margins;  // the 16-pixel picture centred (no whole multiple of 16 equals the size)
    };
    for (const Case c : {Case{96, 16, false}, Case{120, 20, true}, Case{144, 24, true}, Case{192, 32, false}}) {
        program.reset();
        fake::ResetTrayFakes();
        fake::TaskbarFake().dpi = c.dpi;
        AddSet(u"Default1", 10);
        Start();
        SetTable({Row(1, u"LAN", u"Intel")});
        Tick();
        const fake::FakePicture* p = fake::IconStore().Picture(IconOf(All()).CurrentIcon());
        ASSERT_NE(p, nullptr) << c.dpi;
        EXPECT_EQ(p->width, c.size) << c.dpi;
        EXPECT_EQ(p->height, c.size) << c.dpi;
        EXPECT_EQ(p->argb[static_cast<std::size_t>(c.size / 2 * c.size + c.size / 2)] & 0xFF, 11u) << c.dpi;
        EXPECT_EQ(p->argb.front() >> 24, c.margins ? 0u : 0xFFu) << c.dpi;
    }
}

TEST_F(TrayDisplayCatalogueTest, ANewScaleOrColourModeRenewsEveryShownIconOnceAndRepeatsRenewNothing) {
    // Default1 has light pictures of its own (blue 50 + n).
    AddSet(u"Default1", 10);
    for (int n = 1; n <= 5; ++n)
        fake::Dirs().AddFile(std::u16string(kSets) + u"Default1/light/00" + static_cast<char16_t>(u'0' + n) + u".png",
                             test::SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(50 + n)));
    Start();
    SetTable({Row(1, u"LAN", u"Intel"), Row(2, u"WiFi", u"Atheros")});
    Tick();
    Entry(1).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    Tick();
    const auto picture = [&](const TInterfaceEntry& e) { return fake::IconStore().Picture(IconOf(e).CurrentIcon()); };
    ASSERT_EQ(picture(Entry(1))->width, 16);
    ASSERT_EQ(ShownBlue(Entry(1)), 11);
    const int shownIcons = 2;  // the all-interfaces icon and LAN's
    // The news: a restarted shell's panel; a setting, the display or a DPI reaches FollowTaskbar
    // through whichever window of the program gets it.
    const auto news = [&](bool shellRestarted) {
        if (shellRestarted) {
            program->PanelRecreated();
        } else {
            program->FollowTaskbar();
        }
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool shellRestarted;
        int requests;  // shell requests the news makes
        int size;
        int blue;
    };
    const Step steps[] = {
        {"the display moves to 150 %", [] { fake::TaskbarFake().dpi = 144; }, false, shownIcons, 24, 11},
        {"the same again", [] {}, false, 0, 24, 11},
        {"the taskbar turns light", [] { fake::TaskbarFake().light = true; }, false, shownIcons, 24, 51},
        {"the colour message again", [] {}, false, 0, 24, 51},
        {"and once more", [] {}, false, 0, 24, 51},
        {"a restarted shell at 200 %", [] { fake::TaskbarFake().dpi = 192; }, true, shownIcons, 32, 51},
        {"dark again at 100 %", [] { fake::TaskbarFake().light = false; fake::TaskbarFake().dpi = 96; }, false,
         shownIcons, 16, 11},
    };
    for (const Step& step : steps) {
        step.change();
        const int before = fake::Shell().Count();
        news(step.shellRestarted);
        EXPECT_EQ(fake::Shell().Count() - before, step.requests) << step.what;
        EXPECT_EQ(picture(Entry(1))->width, step.size) << step.what;
        EXPECT_EQ(ShownBlue(Entry(1)), step.blue) << step.what;
        EXPECT_EQ(picture(All())->width, step.size) << step.what;
    }
    // A hidden icon gets the current size and mode when it is shown.
    fake::TaskbarFake().light = true;
    news(false);
    Entry(2).OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    EXPECT_EQ(ShownBlue(Entry(2)), 55) << "the light link-down picture";
}

// ---------------------------------------------------------------------------------------------
// Icon numbers that stay the same from one start to the next

// The key the list gives an interface made from fake::MakeRow(n, ...).
std::u16string KeyOfRow(std::uint32_t n) { return UpperCaseText(GuidToString(fake::MakeRow(n, u"", u"").InterfaceGuid)); }

TEST(IconIdOfKey, SameForTheSameKeyNeverReservedAndSpread) {
    std::set<std::uint16_t> ids;
    for (std::uint32_t n = 1; n <= 200; ++n) {
        const std::uint16_t id = IconIdOfKey(KeyOfRow(n));
        EXPECT_EQ(id, IconIdOfKey(KeyOfRow(n)));
        EXPECT_GT(id, kAllIntfsIconId) << n;
        ids.insert(id);
    }
    EXPECT_GE(ids.size(), 195u) << "200 keys spread over 16 bits collide rarely";
    EXPECT_NE(IconIdOfKey(u"{A}"), IconIdOfKey(u"{B}"));
}

TEST(IconNumbers, SettledInKeyOrderPastTheReservedNumbers) {
    // Keys of the 16-bit hashes the rows need (found by a search over "{KEY-<n>}").
    struct Key {
        const char16_t* text;
        std::uint16_t hash;
    };
    constexpr Key k0{u"{KEY-15886}", 0}, k0b{u"{KEY-32569}", 0}, k1{u"{KEY-45649}", 1}, k2{u"{KEY-7850}", 2},
        k3{u"{KEY-68231}", 3}, kA{u"{KEY-71635}", 0x4321}, kAb{u"{KEY-124693}", 0x4321},
        kAc{u"{KEY-154188}", 0x4321}, kF{u"{KEY-22503}", 0xFFFF}, kFb{u"{KEY-72310}", 0xFFFF},
        kFc{u"{KEY-113049}", 0xFFFF};
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::vector<std::uint16_t> ids;  // in key order where the keys prefer one number, else as a set
        std::uint16_t nextFree;          // the first free number from 0 on, afterwards
    } cases[] = {
        {"hash 0", {k0}, {2}, 3},
        {"hash 1, the all-interfaces icon's number", {k1}, {3}, 2},
        {"two of hash 0", {k0, k0b}, {2, 3}, 4},
        {"hash 0 meets hash 2", {k0, k2}, {2, 3}, 4},
        {"hash 1 meets hash 3", {k3, k1}, {3, 4}, 2},
        {"one number for three", {kA, kAb, kAc}, {0x4321, 0x4322, 0x4323}, 2},
        {"past the last number", {kF, kFb, kFc}, {0xFFFF, 2, 3}, 4},
        {"past the last number onto a taken one", {kF, kFb, k0}, {2, 3, 0xFFFF}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> keys;
        for (const Key& k : c.keys) {
            ASSERT_EQ(KeyHash16(k.text), k.hash) << Utf16ToUtf8(k.text);
            EXPECT_GT(IconIdOfKey(k.text), kAllIntfsIconId) << Utf16ToUtf8(k.text);
            keys.push_back(k.text);
        }
        std::sort(keys.begin(), keys.end());
        TIconNumbers numbers(keys);
        std::vector<std::uint16_t> ids;
        for (std::size_t i = 0; i < keys.size(); ++i) ids.push_back(numbers.At(i));
        const std::uint16_t preferred = IconIdOfKey(keys[0]);
        if (!std::all_of(keys.begin(), keys.end(), [&](const auto& key) { return IconIdOfKey(key) == preferred; }))
            std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(numbers.TakeFree(0), c.nextFree);
    }
}

// Each start of the program with the rows in the order given: the shell number of each key's icon.
std::map<std::u16string, std::uint32_t> TrayDisplayCatalogueTest::NumbersOfAStart(const std::vector<std::uint32_t>& rows) {
    program.reset();
    fake::ResetTrayFakes();
    Start();
    std::vector<TMibIfRow2> table;
    for (std::uint32_t n : rows) table.push_back(Row(n, u"Net", u"Adapter"));
    SetTable(table);
    Tick();
    std::map<std::u16string, std::uint32_t> numbers;
    for (int i = 0; i < program->Intfs()->Count(); ++i) numbers[Entry(i).Key] = IconOf(Entry(i)).NotifyData().ID;
    return numbers;
}

TEST_F(TrayDisplayCatalogueTest, EveryStartGivesEachKeyTheSameNumberWhateverTheTableOrder) {
    AddSet(u"Default1", 10);
    const auto first = NumbersOfAStart({1, 2, 3, 4});
    const auto second = NumbersOfAStart({4, 3, 2, 1});
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.at(kAllIntfsKey), kAllIntfsIconId);
    std::set<std::uint32_t> distinct;
    for (const auto& [key, id] : first) {
        distinct.insert(id);
        if (key != kAllIntfsKey) EXPECT_EQ(id, IconIdOfKey(key)) << "no collision here: each key has its own number";
    }
    EXPECT_EQ(distinct.size(), first.size());
    // The number reached the shell: the shown all-interfaces icon is known under it.
    EXPECT_EQ(fake::Shell().shown.count({IconOf(All()).Handle(), kAllIntfsIconId}), 1u);
}

// Two rows whose interfaces' keys prefer one number (0 and 0 when none are found).
std::pair<std::uint32_t, std::uint32_t> RowsOfOneNumber() {
    std::map<std::uint16_t, std::uint32_t> seen;
    for (std::uint32_t n = 1; n < 20000; ++n) {
        const auto [it, fresh] = seen.emplace(IconIdOfKey(KeyOfRow(n)), n);
        if (!fresh) return {it->second, n};
    }
    return {0, 0};
}

TEST_F(TrayDisplayCatalogueTest, KeysOfOneNumberAreSettledByKeyOrderOnEveryStart) {
    AddSet(u"Default1", 10);
    const auto [a, b] = RowsOfOneNumber();
    ASSERT_NE(b, 0u) << "no two keys of one number among 20 000";
    const std::u16string first = std::min(KeyOfRow(a), KeyOfRow(b));
    const std::u16string second = std::max(KeyOfRow(a), KeyOfRow(b));
    const std::uint16_t id = IconIdOfKey(first);
    for (const auto& order : {std::vector<std::uint32_t>{a, b}, std::vector<std::uint32_t>{b, a}}) {
        const auto numbers = NumbersOfAStart(order);
        EXPECT_EQ(numbers.at(first), id) << "the key that sorts first keeps its number";
        EXPECT_EQ(numbers.at(second), static_cast<std::uint16_t>(id + 1)) << "the other takes the next free one";
    }
}

// The numbers of one start are those the next start gives: an interface that comes later, and
// whose key sorts before that of one already there with the same number, takes that number at
// once, and the shown icon that had it moves to the next one.
TEST_F(TrayDisplayTest, ANumberDependsOnTheKeysNotOnTheOrderInWhichTheyCame) {
    const auto [a, b] = RowsOfOneNumber();
    ASSERT_NE(b, 0u) << "no two keys of one number among 20 000";
    const std::uint32_t early = KeyOfRow(a) < KeyOfRow(b) ? a : b;  // its key sorts first
    const std::uint32_t late = early == a ? b : a;
    const std::u16string intfsFile = std::u16string(kLocal) + u"\\Pulsivo\\PvoIntfs.ini";
    fake::Disk().DeleteFile(intfsFile);
    const auto expected = NumbersOfAStart({early, late});
    ASSERT_EQ(expected.size(), 3u);

    // A start that knows neither interface: the one of the later key alone, shown; then the other.
    program.reset();
    fake::Disk().DeleteFile(intfsFile);
    const auto numbers = NumbersOfAStart({late});
    const std::u16string lateKey = KeyOfRow(late);
    EXPECT_EQ(numbers.at(lateKey), IconIdOfKey(lateKey));
    TInterfaceEntry* shown = program->Intfs()->Find(lateKey);
    shown->OwnIcon = true;
    program->Display()->RefreshIconVisibility();
    SetTable({Row(late, u"Net", u"Adapter"), Row(early, u"Net", u"Adapter")});
    Tick();
    std::map<std::u16string, std::uint32_t> now;
    for (int i = 0; i < program->Intfs()->Count(); ++i) now[Entry(i).Key] = IconOf(Entry(i)).NotifyData().ID;
    EXPECT_EQ(now, expected);
    const WindowHandle window = IconOf(*shown).Handle();
    EXPECT_EQ(fake::Shell().shown.count({window, expected.at(lateKey)}), 1u) << "the shown icon moved";
    EXPECT_EQ(fake::Shell().shown.count({window, IconIdOfKey(lateKey)}), 0u);

    // The next starts, with both and with the later one alone: the same numbers.
    EXPECT_EQ(NumbersOfAStart({late, early}), expected);
    EXPECT_EQ(NumbersOfAStart({late}).at(lateKey), expected.at(lateKey));
}

// The numbers are kept between comings while the settings file is unchanged; a section another
// program wrote meanwhile counts at the next coming, as it would at a fresh start, also when the
// interface that comes is one seen before.
TEST_F(TrayDisplayCatalogueTest, AKeyAnotherProgramAddedToTheFileCountsAtTheNextComing) {
    AddSet(u"Default1", 10);
    const auto [a, b] = RowsOfOneNumber();
    ASSERT_NE(b, 0u) << "no two keys of one number among 20 000";
    const std::uint32_t early = KeyOfRow(a) < KeyOfRow(b) ? a : b;
    const std::uint32_t late = early == a ? b : a;
    const std::uint32_t other = std::max(a, b) + 1;
    ASSERT_NE(IconIdOfKey(KeyOfRow(other)), IconIdOfKey(KeyOfRow(late)));
    const std::u16string intfsFile = std::u16string(kLocal) + u"\\Pulsivo\\PvoIntfs.ini";
    fake::Disk().DeleteFile(intfsFile);
    const std::u16string lateKey = KeyOfRow(late);
    ASSERT_EQ(NumbersOfAStart({late, other}).at(lateKey), IconIdOfKey(lateKey));
    // The other interface leaves (its section is added to the file), another program adds a section
    // for the interface whose key sorts before, and the other interface comes back.
    SetTable({Row(late, u"Net", u"Adapter")});
    Tick();
    std::string bytes;
    ASSERT_TRUE(fake::Disk().ReadFile(intfsFile, bytes));
    fake::Disk().AddFile(intfsFile, bytes + EncodeUtf16Le(u"[" + KeyOfRow(early) + u"]\r\nOwnIcon=0\r\n\r\n"));
    SetTable({Row(late, u"Net", u"Adapter"), Row(other, u"Net", u"Adapter")});
    Tick();
    const std::uint32_t now = IconOf(*program->Intfs()->Find(lateKey)).NotifyData().ID;
    EXPECT_EQ(now, static_cast<std::uint32_t>(IconIdOfKey(lateKey) + 1));
    EXPECT_EQ(NumbersOfAStart({late, other}).at(lateKey), now) << "as a fresh start gives";
}

TEST_F(TrayDisplayCatalogueTest, ANewNumberMovesAShownIconAndALeavingIconFreesItsNumber) {
    AddSet(u"Default1", 10);
    Start();
    SetTable({Row(1, u"LAN", u"Intel")});
    Tick();
    const std::uint32_t lan = IconOf(Entry(1)).NotifyData().ID;
    EXPECT_EQ(lan, IconIdOfKey(Entry(1).Key));
    // The interface leaves and comes back: the same number again.
    SetTable({});
    Tick();
    SetTable({Row(1, u"LAN", u"Intel")});
    Tick();
    EXPECT_EQ(IconOf(Entry(1)).NotifyData().ID, lan);
    // A shown icon given another number leaves the tray under the old one and comes back under the new.
    TTrayIcon& all = IconOf(All());
    ASSERT_TRUE(all.Visible());
    all.SetId(77);
    EXPECT_EQ(fake::Shell().shown.count({all.Handle(), kAllIntfsIconId}), 0u);
    EXPECT_EQ(fake::Shell().shown.count({all.Handle(), 77u}), 1u);
}

// The session ends inside a shell call of the pass (the notification area's answer dispatches
// messages), after the pass found that it could not save a leaving interface's settings: the pass
// ends without an error box, which would hold up the session's end with nobody to answer it.
TEST_F(TrayDisplayTest, SessionEndInsideAShellCallOfThePassShowsNoErrorAfterwards) {
    const std::u16string folder = std::u16string(kLocal) + u"\\Pulsivo";
    const std::u16string intfs = folder + u"\\PvoIntfs.ini";
    // The interface that comes shows its icon by its stored choice: the pass asks the shell for it.
    fake::Disk().AddFile(intfs, "\xFF\xFE" + EncodeUtf16Le(u"[" + KeyOfRow(2) + u"]\r\nOwnIcon=1\r\n"));
    Start();
    SetTable({Row(1, u"LAN", u"Intel")});
    Tick();
    ASSERT_EQ(program->Intfs()->Count(), 2);
    // Nothing can be written any more: the leaving interface's save fails.
    fake::Disk().readOnlyDirs.insert(folder);
    fake::Disk().readOnlyFiles.insert(intfs);
    static int reports;
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept { ++reports; });
    bool ended = false;
    fake::Shell().duringRequest = [&] {
        EXPECT_TRUE(program->SessionEnding());
        program->EndSession();
        ended = true;
    };
    SetTable({Row(2, u"WiFi", u"Atheros")});
    Tick();
    ASSERT_TRUE(ended) << "the pass called the shell";
    EXPECT_TRUE(program->Exiting());
    EXPECT_EQ(reports, 0) << "no error box after the session's end";
    program->ShutDown();
    EXPECT_EQ(reports, 0) << "the teardown after the session's end tries again, silently";
    SetErrorHandler(nullptr);
}

}  // namespace
}  // namespace pv
