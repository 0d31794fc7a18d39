// The tray icon: what reaches the shell and when, the pictures it shows, the taskbar's re-creation,
// the end of the session, the events of the callback messages, balloons and animation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_icons.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tray.h"
#include "tray/tray_icon.h"

namespace pv {
namespace {

// Tests compare Tag() results against this value wherever the application icon is expected to be
// the picture shown.
constexpr int kAppIconTag = -1;  // the fake application icon's tag

// Fixture that resets every fake before and after each test and builds a three-picture image list
// whose pictures carry tags 10, 11 and 12, so list index i yields tag 10 + i.
class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetAllFakes();
        list = std::make_unique<TImageList>();
        // Each source handle is destroyed right after AddIcon, so later reads of tags 10 to 12
        // prove the list keeps its own pictures; the assertion requires AddIcon to return a
        // non-negative result.
        for (int tag : {10, 11, 12}) {
            const IconHandle icon = fake::IconStore().MakeSolid(16, 16, tag);
            ASSERT_GE(list->AddIcon(icon), 0);
            fake::IconStore().DestroyIcon(icon);
        }
    }
    // The list is freed before the double-destroy check so that any handles it releases are
    // counted too; ResetAllFakes runs last so the next test starts from empty fakes.
    void TearDown() override {
        list.reset();
        EXPECT_EQ(fake::IconStore().invalidDestroys, 0) << "an icon handle was destroyed twice";
        fake::ResetAllFakes();
    }

    // Maps a handle to its fake picture's tag; a handle the store no longer knows, destroyed or
    // never made, yields kDeadPicture, so a dead handle shows up as a distinct value.
    static int Tag(IconHandle icon) {
        const fake::FakePicture* p = fake::IconStore().Picture(icon);
        return p != nullptr ? p->tag : fake::FakeShell::kDeadPicture;
    }
    // The icon as the notification area shows it now; nullptr when it is not there.
    const fake::FakeShell::Shown* InTray(const TTrayIcon& icon) const {
        // The shell's record is keyed by the pair of window handle and notify ID, so an icon is
        // found only under the identity it was added with.
        auto it = shell.shown.find({icon.Handle(), icon.NotifyData().ID});
        return it == shell.shown.end() ? nullptr : &it->second;
    }

    // References to the shared fakes, whose state SetUp and TearDown reset around each test.
    fake::FakeShell& shell = fake::Shell();
    fake::FakeWindowing& windows = fake::Windows();
    fake::FakeMonitors& screens = fake::Screens();
    std::unique_ptr<TImageList> list;
};

// ---- creation and destruction ---------------------------------------------------------------------

TEST_F(TrayTest, NewIconIsHiddenWithItsOwnWindowAsIdentityAndTalksToNoShell) {
    TTrayIcon icon;
    EXPECT_FALSE(icon.Visible());
    EXPECT_EQ(icon.IconIndex(), 0);
    EXPECT_FALSE(icon.Animate());
    // The animation interval defaults to 1000 and the balloon timeout to 10000, and the timeout is
    // mirrored into NotifyData().Timeout.
    EXPECT_EQ(icon.AnimateInterval(), 1000u);
    EXPECT_FALSE(icon.StepTimer().Running());
    EXPECT_EQ(icon.BalloonTimeout(), 10000);
    EXPECT_EQ(icon.NotifyData().Timeout, 10000u);
    EXPECT_EQ(icon.BalloonFlags(), TBalloonFlags::None);
    EXPECT_EQ(icon.Tag, 0);
    EXPECT_TRUE(icon.IntfKey.empty());
    EXPECT_EQ(icon.Icon(), 0u);
    EXPECT_EQ(icon.CurrentIcon(), 0u);

    const TNotifyIconData& d = icon.NotifyData();
    // Construction creates the icon's own window, and the notify ID is that window handle cast to
    // 32 bits, so two icons never share an identity.
    ASSERT_NE(d.Wnd, 0u);
    EXPECT_TRUE(windows.Exists(d.Wnd));
    EXPECT_EQ(d.ID, static_cast<std::uint32_t>(d.Wnd));
    // Every icon uses callback message 1025; the taskbar restart test checks that a re-add keeps
    // it.
    EXPECT_EQ(d.CallbackMessage, 1025u);
    EXPECT_EQ(d.Icon, 0u);
    EXPECT_EQ(d.InfoFlags, 0u);
    EXPECT_EQ(FieldText(d.Info), u"");
    EXPECT_EQ(FieldText(d.InfoTitle), u"");
    // Construction alone sends nothing to the shell.
    EXPECT_EQ(shell.Count(), 0);

    TTrayIcon second;
    EXPECT_NE(second.Handle(), icon.Handle()) << "every icon has its own shell identity";
    // Registered once per process, before the first icon (possibly by an earlier test).
    EXPECT_LE(shell.registrations, 1) << "\"TaskbarCreated\" is registered once";
    EXPECT_EQ(TaskbarCreatedMsg(), fake::FakeShell::kTaskbarCreatedNumber);
}

TEST_F(TrayTest, ApplicationTitleFillsTheTipOfANewIcon) {
    // A new icon copies the application title into its tip: at most 127 characters are kept, so a
    // 130-character title leaves 127, and an empty title leaves the tip flag off, giving Flags of
    // message and icon only.
    const struct {
        std::u16string title;
        std::u16string tip;
        bool tipFlag;
    } cases[] = {
        {u"Pulsivo", u"Pulsivo", true},
        {u"", u"", false},
        {std::u16string(130, u'T'), std::u16string(127, u'T'), true},
    };
    for (const auto& c : cases) {
        // The title is set before the icon is built, since the tip is filled at construction.
        fake::Application().title = c.title;
        TTrayIcon icon;
        EXPECT_EQ(FieldText(icon.NotifyData().Tip), c.tip);
        EXPECT_EQ(icon.NotifyData().Flags,
                  shell::kNifMessage | shell::kNifIcon | (c.tipFlag ? shell::kNifTip : 0u));
        EXPECT_EQ(icon.Hint(), u"") << "the title is not the hint";
    }
}

// A shown, animating icon holding its own picture must, when destroyed, delete itself from the
// shell, destroy its window and timer and free every handle it owns, bringing the live count back
// to its earlier value; the list it used keeps its three pictures.
TEST_F(TrayTest, DestructionDeletesTheIconReleasesItsWindowAndEveryPicture) {
    const std::size_t before = fake::IconStore().Live();
    WindowHandle window = 0;
    {
        TTrayIcon icon;
        window = icon.Handle();
        icon.SetIcons(list.get());
        icon.SetIcon(fake::IconStore().appIcon);
        icon.SetVisible(true);
        icon.SetIconIndex(2);
        icon.SetAnimate(true);
    }
    ASSERT_GT(shell.Count(), 0);
    EXPECT_EQ(shell.Last().operation, shell::kNimDelete);
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_FALSE(windows.Exists(window));
    EXPECT_TRUE(windows.timers.empty());
    EXPECT_EQ(fake::IconStore().Live(), before);
    EXPECT_EQ(list->Count(), 3);
}

// Even a never-shown icon sends exactly one delete when freed; the shell does not accept it
// because nothing with that identity is shown.
TEST_F(TrayTest, HiddenIconSendsOneDeleteWhenFreedAndAddsNothing) {
    { TTrayIcon icon; }
    ASSERT_EQ(shell.Count(), 1);
    EXPECT_EQ(shell.Last().operation, shell::kNimDelete);
    EXPECT_FALSE(shell.Last().accepted);
}

// When window creation fails, Handle() is 0 and properties still change locally, so Visible reads
// true, but the timer never starts and the shell accepts no request; destruction still issues the
// delete.
TEST_F(TrayTest, IconWithoutAWindowStaysHarmless) {
    windows.failCreateWindow = true;
    {
        TTrayIcon icon;
        EXPECT_EQ(icon.Handle(), 0u);
        icon.SetIcons(list.get());
        icon.SetVisible(true);
        icon.SetAnimate(true);
        icon.SetHint(u"tip");
        EXPECT_TRUE(icon.Visible());
        EXPECT_FALSE(icon.StepTimer().Running());
        EXPECT_TRUE(shell.shown.empty());
        for (const auto& r : shell.requests) EXPECT_FALSE(r.accepted);
    }
    EXPECT_EQ(shell.Last().operation, shell::kNimDelete);
}

// ---- Hint -------------------------------------------------------------------------------------

TEST_F(TrayTest, SameHintTwiceSendsOneModify) {
    // A hint equal to the current one sends nothing, and the comparison is exact, so a change of
    // case alone sends another modify.
    TTrayIcon icon;
    icon.SetVisible(true);
    const int before = shell.Count();
    icon.SetHint(u"eth0");
    icon.SetHint(u"eth0");
    EXPECT_EQ(shell.Count(), before + 1);
    EXPECT_EQ(shell.Last().operation, shell::kNimModify);
    EXPECT_EQ(FieldText(InTray(icon)->data.Tip), u"eth0");
    icon.SetHint(u"ETH0");  // case counts
    EXPECT_EQ(shell.Count(), before + 2);
}

TEST_F(TrayTest, EmptyHintClearsTheTipFlagAndTextSetsItAgain) {
    // An empty hint clears kNifTip and empties the tip while keeping the message and icon flags;
    // any text sets the tip flag again.
    TTrayIcon icon;
    icon.SetVisible(true);
    icon.SetHint(u"a");
    icon.SetHint(u"");
    EXPECT_EQ(shell.Last().operation, shell::kNimModify);
    EXPECT_EQ(shell.Last().data.Flags & shell::kNifTip, 0u);
    EXPECT_EQ(FieldText(shell.Last().data.Tip), u"");
    EXPECT_EQ(shell.Last().data.Flags & (shell::kNifMessage | shell::kNifIcon), shell::kNifMessage | shell::kNifIcon);
    icon.SetHint(u"b");
    EXPECT_NE(shell.Last().data.Flags & shell::kNifTip, 0u);
}

TEST_F(TrayTest, LongHintIsCutInTheTipButReadsBackWhole) {
    // 200 units cycling through A to Z, long enough to be cut.
    std::u16string hint;
    for (int i = 0; i < 200; ++i) hint += static_cast<char16_t>(u'A' + i % 26);
    TTrayIcon icon;
    icon.SetVisible(true);
    icon.SetHint(hint);
    EXPECT_EQ(icon.Hint(), hint);
    // The tip keeps the first 127 units with a terminator at index 127, while Hint() returns all
    // 200.
    EXPECT_EQ(FieldText(InTray(icon)->data.Tip), hint.substr(0, 127));
    EXPECT_EQ(InTray(icon)->data.Tip[127], u'\0');
    // The same long text again is unchanged although the tip differs from it.
    const int before = shell.Count();
    icon.SetHint(hint);
    EXPECT_EQ(shell.Count(), before);
}

TEST_F(TrayTest, CutTipNeverSplitsACharacter) {
    const std::u16string smile = u"\U0001F600";  // two UTF-16 units
    // A surrogate pair that would cross the 127-unit limit is dropped whole: 126 'a' plus a
    // two-unit pair needs 128 units, so only the 126 'a' remain, while 125 'a' plus the pair fill
    // exactly 127 units and only the trailing 'b' is cut.
    const struct {
        std::u16string hint;
        std::u16string tip;
    } cases[] = {
        {std::u16string(126, u'a') + smile, std::u16string(126, u'a')},              // pair across the limit
        {std::u16string(125, u'a') + smile + u"b", std::u16string(125, u'a') + smile},  // pair just fits
        {std::u16string(125, u'a') + smile, std::u16string(125, u'a') + smile},         // no cut at all
    };
    for (const auto& c : cases) {
        // The tip is filled on a hidden icon too, so NotifyData shows the cut text without any
        // shell request.
        TTrayIcon icon;
        icon.SetHint(c.hint);
        EXPECT_EQ(FieldText(icon.NotifyData().Tip), c.tip) << c.hint.size();
        EXPECT_EQ(icon.Hint(), c.hint);
    }
}

TEST_F(TrayTest, HintOfAHiddenIconWaitsForItsAdd) {
    // A hidden icon records its hint without a request; the first add carries it, and no separate
    // modify follows.
    TTrayIcon icon;
    icon.SetHint(u"later");
    EXPECT_EQ(shell.Count(), 0);
    icon.SetVisible(true);
    ASSERT_EQ(shell.Count(), 1);
    EXPECT_EQ(shell.Last().operation, shell::kNimAdd);
    EXPECT_EQ(FieldText(shell.Last().data.Tip), u"later");
}

// ---- Visible, Icon, IconIndex, Icons --------------------------------------------------------------

TEST_F(TrayTest, BecomingVisibleShowsTheDefaultPictureNotTheIndexedOne) {
    // In the first case the default picture is the application icon; in the second it is the
    // icon's own copy, tagged 77.
    struct Case {
        const char* name;
        bool withIcon;
        int expectedTag;
    };
    for (const Case& c : {Case{"no Icon: application icon", false, kAppIconTag}, Case{"Icon set", true, 77}}) {
        SCOPED_TRACE(c.name);
        // Resets the tray fakes between cases so each case's shell count starts at zero, after the
        // previous icon has sent its delete.
        fake::ResetTrayFakes();
        TTrayIcon icon;
        icon.SetIcons(list.get());
        if (c.withIcon) {
            const IconHandle own = fake::IconStore().MakeSolid(16, 16, 77);
            icon.SetIcon(own);
            fake::IconStore().DestroyIcon(own);  // the icon keeps its own copy
        }
        icon.SetIconIndex(1);
        EXPECT_EQ(shell.Count(), 0) << "nothing while hidden";
        // While the icon is hidden, CurrentIcon follows IconIndex 1 into the list (tag 11), yet
        // the add shows the default picture instead.
        EXPECT_EQ(Tag(icon.CurrentIcon()), 11) << "the hidden icon follows IconIndex";
        icon.SetVisible(true);
        ASSERT_EQ(shell.Count(), 1) << "one add, no modify before it";
        EXPECT_EQ(shell.Last().operation, shell::kNimAdd);
        EXPECT_TRUE(shell.Last().accepted);
        EXPECT_EQ(shell.Last().iconTag, c.expectedTag);
        EXPECT_EQ(icon.IconIndex(), 1);
        // Only the next change of IconIndex replaces it.
        icon.SetIconIndex(1);
        EXPECT_EQ(shell.Count(), 1);
        icon.SetIconIndex(2);
        EXPECT_EQ(shell.Last().operation, shell::kNimModify);
        EXPECT_EQ(InTray(icon)->iconTag, 12);
    }
}

TEST_F(TrayTest, VisibleSetterAddsAndDeletesOnlyOnChange) {
    // Only a change of Visible reaches the shell: false on a hidden icon and a repeated true send
    // nothing, so the sequence makes one add and one delete, two requests in all.
    TTrayIcon icon;
    icon.SetVisible(false);
    EXPECT_EQ(shell.Count(), 0);
    icon.SetVisible(true);
    icon.SetVisible(true);
    EXPECT_EQ(shell.Count(shell::kNimAdd), 1);
    EXPECT_NE(InTray(icon), nullptr);
    icon.SetVisible(false);
    EXPECT_EQ(shell.Last().operation, shell::kNimDelete);
    EXPECT_EQ(InTray(icon), nullptr);
    EXPECT_EQ(shell.Count(), 2);
}

TEST_F(TrayTest, IconIndexWhileHiddenMakesNoShellCall) {
    // While the icon is hidden, each IconIndex takes picture 10 + index from the list into both
    // CurrentIcon and NotifyData().Icon, still with no request.
    TTrayIcon icon;
    icon.SetIcons(list.get());
    for (int index : {2, 0, 1}) {
        icon.SetIconIndex(index);
        EXPECT_EQ(Tag(icon.CurrentIcon()), 10 + index);
        EXPECT_EQ(icon.NotifyData().Icon, icon.CurrentIcon());
    }
    EXPECT_EQ(shell.Count(), 0);
}

TEST_F(TrayTest, IconIndexOutsideTheListGivesWhatTheListGives) {
    // IconIndex is stored as given even outside 0 to 2; the list gives no handle for 7 or -1, so
    // CurrentIcon becomes 0, and the visible icon sends a modify whose picture the fake reports as
    // kNoPicture.
    TTrayIcon icon;
    icon.SetIcons(list.get());
    icon.SetVisible(true);
    icon.SetIconIndex(7);
    EXPECT_EQ(icon.IconIndex(), 7);
    EXPECT_EQ(icon.CurrentIcon(), 0u);
    EXPECT_EQ(shell.Last().operation, shell::kNimModify);
    EXPECT_EQ(shell.Last().iconTag, fake::FakeShell::kNoPicture);
    icon.SetIconIndex(-1);
    EXPECT_EQ(icon.CurrentIcon(), 0u);
}

TEST_F(TrayTest, IconIndexWithoutAListKeepsThePicture) {
    // Without a list, IconIndex is stored but the picture stays the default, the application icon.
    TTrayIcon icon;
    icon.SetVisible(true);
    icon.SetIconIndex(2);
    EXPECT_EQ(icon.IconIndex(), 2);
    EXPECT_EQ(Tag(icon.CurrentIcon()), kAppIconTag);
    EXPECT_EQ(InTray(icon)->iconTag, kAppIconTag);
}

TEST_F(TrayTest, IconSetterAlwaysTakesACopyAndShowsIt) {
    TTrayIcon icon;
    icon.SetIcons(list.get());
    icon.SetVisible(true);
    const IconHandle picture = fake::IconStore().MakeSolid(16, 16, 40);
    icon.SetIcon(picture);
    const int afterFirst = shell.Count();
    EXPECT_EQ(shell.Last().operation, shell::kNimModify);
    EXPECT_EQ(shell.Last().iconTag, 40);
    icon.SetIcon(picture);
    EXPECT_EQ(shell.Count(), afterFirst + 1) << "an equal picture is pushed again";
    // Icon() and CurrentIcon() are two separate copies, each distinct from the caller's handle, so
    // destroying the caller's handle below still leaves tag 40 readable.
    EXPECT_NE(icon.Icon(), picture);
    EXPECT_NE(icon.CurrentIcon(), picture);
    EXPECT_NE(icon.Icon(), icon.CurrentIcon());
    fake::IconStore().DestroyIcon(picture);
    EXPECT_EQ(Tag(icon.Icon()), 40);
    // Its own default picture as the value.
    icon.SetIcon(icon.Icon());
    EXPECT_EQ(Tag(icon.Icon()), 40);
    EXPECT_EQ(Tag(icon.CurrentIcon()), 40);
    // Hiding and showing again brings the default picture back.
    icon.SetIconIndex(2);
    icon.SetVisible(false);
    icon.SetVisible(true);
    EXPECT_EQ(InTray(icon)->iconTag, 40);
}

TEST_F(TrayTest, IconsSetterPicksTheIndexedPictureOrFallsBackToTheDefault) {
    // A new list pushes the picture at the current IconIndex (1, tag 11) in one modify; the same
    // list again sends nothing; nullptr falls back to the application icon with one more modify.
    TTrayIcon icon;
    icon.SetVisible(true);
    icon.SetIconIndex(1);
    const int before = shell.Count();
    icon.SetIcons(list.get());
    EXPECT_EQ(shell.Count(), before + 1);
    EXPECT_EQ(InTray(icon)->iconTag, 11);
    icon.SetIcons(list.get());
    EXPECT_EQ(shell.Count(), before + 1) << "same list: nothing";
    icon.SetIcons(nullptr);
    EXPECT_EQ(shell.Count(), before + 2);
    EXPECT_EQ(InTray(icon)->iconTag, kAppIconTag);
}

TEST_F(TrayTest, DestroyedImageListIsForgotten) {
    // Freeing the list clears Icons() through its free notification; CurrentIcon keeps its copy,
    // and a later IconIndex leaves it as is because there is no list to read from.
    TTrayIcon icon;
    icon.SetIcons(list.get());
    icon.SetIconIndex(1);
    list.reset();
    EXPECT_EQ(icon.Icons(), nullptr);
    EXPECT_EQ(Tag(icon.CurrentIcon()), 11) << "the picture already taken stays";
    icon.SetIconIndex(2);  // must not reach the freed list
    EXPECT_EQ(Tag(icon.CurrentIcon()), 11);
}

TEST_F(TrayTest, ImageListOutlivingItsIconsNotifiesNobodyFreed) {
    // An observer that outlives the icons shows whom the list tells when it goes.
    struct Witness final : IFreeNotification {
        std::vector<const void*> told;
        void Notification(const void* component) noexcept override { told.push_back(component); }
    } witness;
    TFreeNotifier& notifier = list->FreeNotifier();
    notifier.Add(&witness);
    {
        TTrayIcon a, b;
        a.SetIcons(list.get());
        b.SetIcons(list.get());
        EXPECT_EQ(notifier.Count(), 3u);
        b.SetIcons(nullptr);
        EXPECT_EQ(notifier.Count(), 2u) << "an icon that lets go of the list is no longer registered";
    }
    // Any count other than one means a freed icon is still registered.
    if (notifier.Count() != 1u) {
        (void)list.release();  // its end would call into the freed icons: kept, and reported
        FAIL() << "freed icons still registered with the list: " << notifier.Count() - 1;
    }
    const TImageList* freed = list.get();
    list.reset();
    // The notification passes the list's own address as the component.
    EXPECT_EQ(witness.told, std::vector<const void*>{freed}) << "only the observer still alive is told";
}

// ---- taskbar re-creation and the end of the session ------------------------------------------------

TEST_F(TrayTest, TaskbarCreatedReAddsVisibleIconsOnlyWithTheirLastPictureAndTip) {
    // The hidden icon was shown once and then removed, so it also made an add; that is why the
    // total number of adds after the restart is 2 + 3.
    TTrayIcon a, b, hidden;
    for (TTrayIcon* icon : {&a, &b, &hidden}) icon->SetIcons(list.get());
    a.SetVisible(true);
    a.SetIconIndex(1);
    a.SetHint(u"first");
    b.SetVisible(true);
    b.SetIconIndex(2);
    b.SetHint(u"second");
    hidden.SetHint(u"hidden");
    hidden.SetVisible(true);
    hidden.SetVisible(false);

    const int before = shell.Count();
    // The restart sends TaskbarCreated; each visible icon answers with one add carrying its
    // current picture and tip, and the hidden one sends nothing.
    shell.RestartTaskbar();
    EXPECT_EQ(shell.Count(), before + 2) << "one add per visible icon, nothing for the hidden one";
    EXPECT_EQ(shell.Count(shell::kNimAdd), 2 + 3);
    ASSERT_EQ(shell.shown.size(), 2u);
    ASSERT_NE(InTray(a), nullptr);
    ASSERT_NE(InTray(b), nullptr);
    EXPECT_EQ(InTray(hidden), nullptr);
    EXPECT_EQ(InTray(a)->iconTag, 11);
    EXPECT_EQ(FieldText(InTray(a)->data.Tip), u"first");
    EXPECT_EQ(InTray(b)->iconTag, 12);
    EXPECT_EQ(FieldText(InTray(b)->data.Tip), u"second");
    EXPECT_EQ(InTray(a)->data.CallbackMessage, 1025u);
}

TEST_F(TrayTest, FailedAddAtLogOnIsRepairedByTaskbarCreated) {
    // Refused requests do not change Visible, so the icon still counts itself shown, and the
    // TaskbarCreated add puts it in the tray with the tip set while the shell was refusing.
    shell.refuseRequests = true;  // no taskbar yet
    TTrayIcon icon;
    icon.SetVisible(true);
    icon.SetHint(u"tip");
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_TRUE(icon.Visible());
    shell.refuseRequests = false;
    shell.RestartTaskbar();
    ASSERT_NE(InTray(icon), nullptr);
    EXPECT_EQ(FieldText(InTray(icon)->data.Tip), u"tip");
}

TEST_F(TrayTest, EndingSessionRemovesIconsWhileVisibleStaysTrue) {
    // QueryEndSession answers 1 to let the session end; SessionEnd(false) answers 0 and leaves the
    // icons; SessionEnd(true), broadcast to every window, removes each icon from the shell while
    // Visible stays true.
    TTrayIcon a, b;
    a.SetVisible(true);
    b.SetVisible(true);
    EXPECT_EQ(windows.Send(a.Handle(), WindowEvent::Of(WindowEventKind::QueryEndSession)), 1) << "the session may end";
    EXPECT_EQ(windows.Send(a.Handle(), WindowEvent::SessionEnd(false)), 0);
    EXPECT_EQ(shell.shown.size(), 2u) << "a cancelled end leaves the icons";
    windows.Broadcast(WindowEvent::SessionEnd(true));
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_TRUE(a.Visible());
    EXPECT_TRUE(b.Visible());
}

TEST_F(TrayTest, TicksOfOtherTimersGetTheDefaultAnswer) {
    // Ticks whose id is not the step timer's, 0 included, go to the default handler: three default
    // answers, no animation step and no request.
    TTrayIcon icon;
    icon.SetIcons(list.get());
    icon.SetVisible(true);
    icon.SetAnimate(true);
    const int requests = shell.Count();
    const int before = windows.defaultAnswers;
    for (std::uintptr_t other : {std::uintptr_t{0}, icon.StepTimer().Id() + 1, std::uintptr_t{99}})
        windows.Send(icon.Handle(), WindowEvent::Tick(other));  // somebody else's timer
    EXPECT_EQ(windows.defaultAnswers, before + 3);
    EXPECT_EQ(icon.IconIndex(), 0) << "no animation step";
    EXPECT_EQ(shell.Count(), requests);
}

TEST_F(TrayTest, CloseRequestLeavesTheIconsWindowAndItsWork) {
    // taskkill without /f and installers ask every top-level window to close.
    TTrayIcon icon;
    icon.SetVisible(true);
    const int before = windows.defaultAnswers;
    // A close request is answered 0 without the default handler, so the window survives and the
    // icon still re-adds itself after a taskbar restart.
    EXPECT_EQ(windows.Send(icon.Handle(), WindowEvent::Of(WindowEventKind::CloseRequest)), 0);
    EXPECT_EQ(windows.defaultAnswers, before) << "the default answer would destroy the window";
    ASSERT_TRUE(windows.Exists(icon.Handle()));
    shell.RestartTaskbar();
    EXPECT_EQ(shell.shown.size(), 1u) << "the icon comes back after the shell restarts";
}

// ---- callback messages ---------------------------------------------------------------------------

class TrayEventTest : public TrayTest {
protected:
    // Records each event as a short string, and for mouse events also the shift state and
    // position, so shifts and points line up with mouse events only, not with click, dbl or
    // balloon.
    void AttachAll(TTrayIcon& icon) {
        icon.OnMouseDown = [this](TTrayIcon&, TMouseButton b, TShiftState s, int x, int y) {
            events.push_back("down" + Button(b));
            shifts.push_back(s);
            points.push_back({x, y});
        };
        icon.OnMouseUp = [this](TTrayIcon&, TMouseButton b, TShiftState s, int x, int y) {
            events.push_back("up" + Button(b));
            shifts.push_back(s);
            points.push_back({x, y});
        };
        icon.OnMouseMove = [this](TTrayIcon&, TShiftState s, int x, int y) {
            events.push_back("move");
            shifts.push_back(s);
            points.push_back({x, y});
        };
        icon.OnClick = [this](TTrayIcon&) { events.push_back("click"); };
        icon.OnDblClick = [this](TTrayIcon&) { events.push_back("dbl"); };
        icon.OnBalloonClick = [this](TTrayIcon&) { events.push_back("balloon"); };
    }
    // Any button other than Left and Right maps to M.
    static std::string Button(TMouseButton b) {
        return b == TMouseButton::Left ? "L" : b == TMouseButton::Right ? "R" : "M";
    }
    // Delivers a tray action as the callback message to the icon's window and returns the
    // handler's answer.
    std::intptr_t Callback(TTrayIcon& icon, TrayAction action) {
        return windows.Send(icon.Handle(), WindowEvent::Tray(action));
    }

    std::vector<std::string> events;
    std::vector<TShiftState> shifts;
    std::vector<TPoint> points;
};

TEST_F(TrayEventTest, EachCallbackRaisesItsEvents) {
    // OnClick fires between a left press and its release's OnMouseUp and needs a pending press, so
    // a second release gives only upL; right and middle never click, every double click maps to
    // dbl, and balloon shown, hidden, timed out and other actions raise nothing.
    const struct {
        std::vector<TrayAction> actions;
        std::vector<std::string> expected;
    } cases[] = {
        {{TrayAction::LeftDown, TrayAction::LeftUp}, {"downL", "click", "upL"}},
        {{TrayAction::LeftUp}, {"upL"}},  // release without press: no click
        {{TrayAction::LeftDown, TrayAction::LeftUp, TrayAction::LeftUp}, {"downL", "click", "upL", "upL"}},
        {{TrayAction::RightDown, TrayAction::RightUp}, {"downR", "upR"}},
        {{TrayAction::MiddleDown, TrayAction::MiddleUp}, {"downM", "upM"}},
        {{TrayAction::LeftDoubleClick, TrayAction::RightDoubleClick, TrayAction::MiddleDoubleClick}, {"dbl", "dbl", "dbl"}},
        {{TrayAction::MouseMove}, {"move"}},
        {{TrayAction::BalloonClicked}, {"balloon"}},
        {{TrayAction::BalloonShown, TrayAction::BalloonHidden, TrayAction::BalloonTimedOut, TrayAction::Other}, {}},
    };
    for (const auto& c : cases) {
        TTrayIcon icon;
        AttachAll(icon);
        events.clear();
        // Every callback is expected to answer 0.
        for (TrayAction a : c.actions) EXPECT_EQ(Callback(icon, a), 0);
        EXPECT_EQ(events, c.expected) << "first action " << static_cast<int>(c.actions.front());
    }
    // Nine cases build nine icons, and each one's destruction is the only request that reaches the
    // shell.
    EXPECT_EQ(shell.Count(), 9) << "only the deletes of the freed icons";
}

TEST_F(TrayEventTest, LeftClickWithOnlyMouseUpRaisesItOnce) {
    // The press leaves a click pending; a release while OnClick is unset only raises OnMouseUp,
    // and the next left release fires the click and clears it.
    TTrayIcon icon;
    int ups = 0;
    icon.OnMouseUp = [&](TTrayIcon& sender, TMouseButton b, TShiftState, int, int) {
        EXPECT_EQ(&sender, &icon);
        EXPECT_EQ(b, TMouseButton::Left);
        ++ups;
    };
    Callback(icon, TrayAction::LeftDown);
    Callback(icon, TrayAction::LeftUp);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(icon.ClickPending()) << "no OnClick: the pending click stays and does nothing";
    // Attaching OnClick later makes the pending click fire on the next release.
    icon.OnClick = [this](TTrayIcon&) { events.push_back("click"); };
    Callback(icon, TrayAction::LeftUp);
    EXPECT_EQ(events, std::vector<std::string>{"click"});
    EXPECT_FALSE(icon.ClickPending());
    EXPECT_EQ(ups, 2);
}

// Shift state and cursor are read when each message is handled, not when it is sent; the pressed
// button joins the shift state for both down and up but never for a move.
TEST_F(TrayEventTest, ShiftStateAndPositionAreReadWhenTheMessageIsHandled) {
    TTrayIcon icon;
    AttachAll(icon);
    shell.keys = kCtrlKey | kShiftKey;
    screens.cursor = {640, 1050};
    Callback(icon, TrayAction::RightDown);
    shell.keys = kAltKey;
    screens.cursor = {641, 1051};
    Callback(icon, TrayAction::RightUp);
    shell.keys = 0;
    screens.cursor = {-20, 5};  // a monitor left of the primary one
    Callback(icon, TrayAction::MiddleDown);
    Callback(icon, TrayAction::MouseMove);
    Callback(icon, TrayAction::LeftDown);
    // cursorFails makes the cursor read fail, so the position of the last release falls back to
    // the origin.
    screens.cursorFails = true;
    Callback(icon, TrayAction::LeftUp);
    ASSERT_EQ(shifts.size(), 6u);
    // The release carries kRightButton just like the press, with the keys current at its own
    // handling.
    EXPECT_EQ(shifts[0], kCtrlKey | kShiftKey | kRightButton);
    EXPECT_EQ(points[0], (TPoint{640, 1050}));
    EXPECT_EQ(shifts[1], kAltKey | kRightButton);
    EXPECT_EQ(points[1], (TPoint{641, 1051}));
    EXPECT_EQ(shifts[2], kMiddleButton);
    EXPECT_EQ(points[2], (TPoint{-20, 5}));
    EXPECT_EQ(shifts[3], 0u) << "a move carries no button";
    EXPECT_EQ(shifts[4], kLeftButton);
    EXPECT_EQ(points[5], (TPoint{0, 0})) << "an unreadable cursor gives the origin";
}

TEST_F(TrayEventTest, HandlerThatFreesItsIconEndsTheMessageSafely) {
    // The exit command runs inside a mouse handler and frees every icon.
    auto icon = std::make_unique<TTrayIcon>();
    icon->SetVisible(true);
    // The window handle is kept in a local so the sends do not read through the pointer the
    // handler resets.
    const WindowHandle window = icon->Handle();
    icon->OnClick = [&](TTrayIcon&) {
        events.push_back("click");
        icon.reset();
    };
    icon->OnMouseUp = [&](TTrayIcon&, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    windows.Send(window, WindowEvent::Tray(TrayAction::LeftDown));
    windows.Send(window, WindowEvent::Tray(TrayAction::LeftUp));
    EXPECT_EQ(icon, nullptr);
    // When OnClick frees the icon, the release handling stops, so the OnMouseUp that would follow
    // the click never runs, and the delete empties the shell record.
    EXPECT_EQ(events, std::vector<std::string>{"click"}) << "nothing runs on a freed icon";
    EXPECT_TRUE(shell.shown.empty());

    // In the second case OnMouseUp frees the icon on a right release, so the menu that would open
    // next is never shown.
    auto second = std::make_unique<TTrayIcon>();
    TPopupMenu menu;
    second->SetPopupMenu(&menu);
    second->OnMouseUp = [&](TTrayIcon&, TMouseButton, TShiftState, int, int) { second.reset(); };
    windows.Send(second->Handle(), WindowEvent::Tray(TrayAction::RightUp));
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(shell.popups.empty()) << "no menu for a freed icon";
}

// On a right release OnMouseUp runs first, then the owner window is brought to the foreground,
// pending messages are processed and the menu opens at the cursor read before them; the chosen
// item's OnClick runs only if the item is enabled.
TEST_F(TrayEventTest, RightReleasePopsTheMenuAfterTheEventsAtTheReadPosition) {
    int owner = 0;  // any component
    // The owner passed to the constructor becomes the menu's PopupComponent.
    TTrayIcon icon(&owner);
    TPopupMenu menu;
    TMenuItem* settings = menu.Items.Add(u"MenuItemSettings", u"Settings");
    TMenuItem* off = menu.Items.Add(u"MenuItemOff", u"Off");
    off->Enabled = false;
    int settingsClicks = 0, offClicks = 0;
    settings->OnClick = [&](TMenuItem& item) {
        EXPECT_EQ(&item, settings);
        ++settingsClicks;
    };
    off->OnClick = [&](TMenuItem&) { ++offClicks; };
    icon.SetPopupMenu(&menu);
    icon.OnMouseUp = [&](TTrayIcon&, TMouseButton, TShiftState, int, int) { shell.log.push_back("mouseup"); };
    screens.cursor = {300, 700};
    // shell.choose decides which item the opened menu returns; moving the cursor inside it shows
    // that the menu's position was fixed before it opened.
    shell.choose = [&](TMenuItem& root) {
        EXPECT_EQ(&root, &menu.Items);
        screens.cursor = {1, 1};  // the user moved on; the menu stays where it was opened
        return settings;
    };
    windows.Send(icon.Handle(), WindowEvent::Tray(TrayAction::RightUp));
    EXPECT_EQ(shell.log, (std::vector<std::string>{"mouseup", "foreground", "process", "popup"}));
    ASSERT_EQ(shell.popups.size(), 1u);
    EXPECT_EQ(shell.popups[0].at, (TPoint{300, 700}));
    EXPECT_EQ(shell.popups[0].owner, fake::Application().owner);
    EXPECT_EQ(windows.foreground, std::vector<WindowHandle>{fake::Application().owner});
    // Popping the menu turns its AutoPopup off.
    EXPECT_FALSE(menu.AutoPopup);
    EXPECT_EQ(menu.PopupComponent, &owner);
    EXPECT_EQ(settingsClicks, 1);

    shell.choose = [&](TMenuItem&) { return off; };
    windows.Send(icon.Handle(), WindowEvent::Tray(TrayAction::RightUp));
    EXPECT_EQ(offClicks, 0) << "a disabled item does nothing";
    shell.choose = nullptr;  // dismissed
    windows.Send(icon.Handle(), WindowEvent::Tray(TrayAction::RightUp));
    EXPECT_EQ(settingsClicks, 1);
    // All three releases opened the menu, including the one with a disabled choice and the
    // dismissed one.
    EXPECT_EQ(shell.popups.size(), 3u);

    // Left and middle releases never pop the menu.
    windows.Send(icon.Handle(), WindowEvent::Tray(TrayAction::LeftUp));
    windows.Send(icon.Handle(), WindowEvent::Tray(TrayAction::MiddleUp));
    EXPECT_EQ(shell.popups.size(), 3u);
}

TEST_F(TrayEventTest, MenuFreedWhilePendingMessagesRunIsNotShown) {
    // shell.pending runs while pending messages are processed; freeing the menu there clears
    // PopupMenu() through its free notification, so nothing opens.
    TTrayIcon icon;
    auto menu = std::make_unique<TPopupMenu>();
    icon.SetPopupMenu(menu.get());
    shell.pending = [&] { menu.reset(); };
    windows.Send(icon.Handle(), WindowEvent::Tray(TrayAction::RightUp));
    EXPECT_EQ(icon.PopupMenu(), nullptr);
    EXPECT_TRUE(shell.popups.empty());
}

// ---- balloons --------------------------------------------------------------------------------------

TEST_F(TrayTest, BalloonTextsAreSentVisibleOrNotAndCut) {
    // Balloon texts are sent with a modify even on a hidden icon and are cut, the text at 255
    // units and the title at 63; repeating an equal text sends nothing, so the four setters make
    // two requests.
    TTrayIcon icon;
    icon.SetBalloonHint(std::u16string(300, u'h'));
    ASSERT_EQ(shell.Count(), 1);
    EXPECT_EQ(shell.Last().operation, shell::kNimModify);
    EXPECT_EQ(FieldText(shell.Last().data.Info), std::u16string(255, u'h'));
    icon.SetBalloonHint(std::u16string(300, u'h'));
    icon.SetBalloonTitle(std::u16string(70, u't'));
    icon.SetBalloonTitle(std::u16string(70, u't'));
    EXPECT_EQ(shell.Count(), 2);
    EXPECT_EQ(FieldText(shell.Last().data.InfoTitle), std::u16string(63, u't'));
    EXPECT_EQ(icon.BalloonHint().size(), 300u);
    EXPECT_EQ(icon.BalloonTitle().size(), 70u);
    EXPECT_EQ(shell.Last().data.Flags & shell::kNifInfo, 0u) << "texts alone show no balloon";
    // The timeout is stored and read back without a request of its own.
    icon.SetBalloonTimeout(3000);
    EXPECT_EQ(icon.BalloonTimeout(), 3000);
    EXPECT_EQ(shell.Count(), 2) << "the timeout is sent with the next request";
}

TEST_F(TrayEventTest, BalloonStaysInTheRecordUntilTheShellReportsItGone) {
    // PopBalloon sends a modify with kNifInfo and InfoFlags 2 for Warning; later requests repeat
    // kNifInfo until the shell reports the balloon hidden, timed out or clicked, and only a click
    // raises OnBalloonClick.
    for (TrayAction gone : {TrayAction::BalloonHidden, TrayAction::BalloonTimedOut, TrayAction::BalloonClicked}) {
        TTrayIcon icon;
        AttachAll(icon);
        icon.SetVisible(true);
        icon.SetBalloonHint(u"Link down");
        icon.SetBalloonFlags(TBalloonFlags::Warning);
        icon.PopBalloon();
        EXPECT_EQ(shell.Last().operation, shell::kNimModify);
        EXPECT_NE(shell.Last().data.Flags & shell::kNifInfo, 0u);
        EXPECT_EQ(shell.Last().data.InfoFlags, 2u);
        icon.SetHint(u"while shown");
        EXPECT_NE(shell.Last().data.Flags & shell::kNifInfo, 0u);
        events.clear();
        Callback(icon, gone);
        icon.SetHint(u"after");
        EXPECT_EQ(shell.Last().data.Flags & shell::kNifInfo, 0u) << static_cast<int>(gone);
        EXPECT_EQ(events.size(), gone == TrayAction::BalloonClicked ? 1u : 0u);
    }
}

// ---- animation -------------------------------------------------------------------------------------

TEST_F(TrayTest, AnimationStepsThroughTheListAndWraps) {
    TTrayIcon icon;
    icon.SetIcons(list.get());
    icon.SetVisible(true);
    std::vector<int> seen;  // IconIndex when OnAnimate runs: before the advance
    // Each tick calls OnAnimate before advancing, so with three pictures the indices seen are 0,
    // 1, 2, 0 while the tray shows 11, 12, 10, 11, ending at index 1.
    icon.OnAnimate = [&](TTrayIcon& sender) { seen.push_back(sender.IconIndex()); };
    icon.SetAnimate(true);
    ASSERT_TRUE(icon.StepTimer().Running());
    EXPECT_EQ(windows.timers.begin()->second.interval, 1000u);
    // Changing the interval also changes the running timer.
    icon.SetAnimateInterval(250);
    EXPECT_EQ(icon.AnimateInterval(), 250u);
    EXPECT_EQ(windows.timers.begin()->second.interval, 250u);

    std::vector<int> shownTags;
    for (int i = 0; i < 4; ++i) {
        windows.TickTimers();
        shownTags.push_back(InTray(icon)->iconTag);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(shownTags, (std::vector<int>{11, 12, 10, 11}));
    EXPECT_EQ(icon.IconIndex(), 1);

    // Stopping turns the picture shown last into the default Icon, so the next show uses tag 11
    // instead of IconIndex 2.
    icon.SetAnimate(false);
    EXPECT_FALSE(icon.StepTimer().Running());
    EXPECT_EQ(Tag(icon.Icon()), 11) << "the picture shown last becomes the default";
    // A tick after stopping no longer calls OnAnimate.
    windows.TickTimers();
    EXPECT_EQ(seen.size(), 4u);
    // Shown again later, the icon starts on that picture.
    icon.SetVisible(false);
    icon.SetIconIndex(2);
    icon.SetVisible(true);
    EXPECT_EQ(InTray(icon)->iconTag, 11);
}

TEST_F(TrayTest, AnimationRunsOnlyWhileVisibleAndKeepsItsPictureWhenShown) {
    // Animate on a hidden icon starts no timer; showing it starts the timer and adds the current
    // picture (index 0, tag 10) rather than the default, and after a step and a hide the next show
    // keeps tag 11.
    TTrayIcon icon;
    icon.SetIcons(list.get());
    icon.SetAnimate(true);
    EXPECT_FALSE(icon.StepTimer().Running()) << "hidden: no steps";
    icon.SetVisible(true);
    EXPECT_TRUE(icon.StepTimer().Running());
    EXPECT_EQ(InTray(icon)->iconTag, 10) << "animating: the current picture, not the default";
    windows.TickTimers();
    icon.SetVisible(false);
    EXPECT_FALSE(icon.StepTimer().Running());
    icon.SetVisible(true);
    EXPECT_EQ(InTray(icon)->iconTag, 11);
}

TEST_F(TrayTest, AnimationWithoutPicturesStaysAtIndexZero) {
    // With an empty list the timer never starts, and a direct AnimateStep brings IconIndex back to
    // 0 even after it was set to 3.
    TTrayIcon icon;
    TImageList empty;
    icon.SetIcons(&empty);
    icon.SetVisible(true);
    icon.SetAnimate(true);
    EXPECT_FALSE(icon.StepTimer().Running()) << "an empty list does not switch the timer on";
    icon.SetIconIndex(3);
    icon.AnimateStep();
    EXPECT_EQ(icon.IconIndex(), 0);
}

}  // namespace
}  // namespace pv
