// The main form's spine: start-up order and checks, the tray switch, the close rules, the first
// tick, the teardown, and the placement of the settings window.
#include <gtest/gtest.h>

#include <optional>

#include "app/main_form.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_files.h"
#include "fakes/fake_platform.h"
#include "netmon/interface_table.h"
#include "platform/errors.h"
#include "settings/autostart.h"
#include "settings/language_table.h"
#include "settings/paths_and_text.h"
#include "timing/tick_timer.h"

namespace pv {
namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetFakes();
        fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
        fake::Screens().cursor = {100, 100};
        fake::Disk() = fake::FakeFiles{};
        fake::Disk().specialFolders[kCsidlLocalAppData] = kLocal;
        fake::Disk().AddDir(kLocal);
        view.bounds = {0, 0, 482, 335};
        fake::Screens().windowRect = view.bounds;
        BindIpHelper();
    }
    void TearDown() override {
        form.reset();
        FreeLangTable();
        UnbindIpHelper();
        fake::ResetFakes();
    }
    TMainForm& Form() {
        if (!form) form = std::make_unique<TMainForm>(view);
        return *form;
    }
    void Place(TRect r) {
        view.bounds = r;
        fake::Screens().windowRect = r;
    }
    static constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";
    static constexpr char16_t kOpts[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo\\PvoOpts.ini";
    fake::FakeFormView view;
    std::unique_ptr<TMainForm> form;
};

TEST(TickPeriod, ByProcessorCount) {
    struct Case {
        std::uint32_t processors, period;
    };
    for (Case c : {Case{0, 1800}, Case{1, 1800}, Case{2, 1600}, Case{3, 1200}, Case{4, 1000}, Case{8, 1000},
                   Case{64, 1000}})
        EXPECT_EQ(TickPeriodFor(c.processors), c.period) << c.processors;
}

TEST_F(MainFormTest, CreateBuildsADisarmedTimerAndCentresTheWindow) {
    fake::System().processors = 2;
    Form().Initialise();
    ASSERT_FALSE(Form().Terminated());
    ASSERT_NE(Form().Timer(), nullptr);
    EXPECT_FALSE(Form().Timer()->Enabled());
    EXPECT_TRUE(fake::MmTimer().events.empty());
    EXPECT_EQ(Form().TickPeriod(), 1600u);
    EXPECT_EQ(view.handleNeeded, 1);
    EXPECT_FALSE(view.visible) << "the window stays hidden until Launch";
    EXPECT_EQ(view.bounds, (TRect{719, 372, 719 + 482, 372 + 335}));
    EXPECT_NE(Form().MainMenu().Find(u"MenuItemExit"), nullptr);
}

TEST_F(MainFormTest, OldSystemShowsWarningAndEndsWithoutWindowOrMutex) {
    fake::System().osMajor = 5;
    Form().Initialise();
    EXPECT_TRUE(Form().Terminated());
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].owner, 0u);
    EXPECT_EQ(fake::Boxes().shown[0].flags, mb::kIconWarning | mb::kOk);
    EXPECT_EQ(view.handleNeeded, 0);
    EXPECT_EQ(Form().Timer(), nullptr);
    EXPECT_TRUE(fake::Mutexes().handles.empty());
}

TEST_F(MainFormTest, SecondInstanceShowsInformationAndLeavesTheFirstMutexAlone) {
    const MutexHandle first = fake::Mutexes().Create(kMutexName);
    Form().Initialise();
    EXPECT_TRUE(Form().Terminated());
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].flags, mb::kIconInformation | mb::kOk);
    EXPECT_EQ(Form().Mutex(), 0u);
    Form().ShutDown();
    EXPECT_EQ(fake::Mutexes().existing[kMutexName], 1) << "only the first instance's handle remains";
    EXPECT_EQ(fake::Mutexes().handles.count(first), 1u);
}

TEST_F(MainFormTest, StartUpBoxesSpeakTheCurrentLanguage) {
    LangTable().LoadFromText(u"[English]\n23=Too old\n24=Pulsivo\n25=Already running\n26=Note\n"
                             u"[Deutsch]\n23=Zu alt\n24=Achtung\n25=L\u00e4uft schon\n26=Hinweis\n");
    fake::Disk().AddFile(kOpts, std::string("\xFF\xFE", 2) + EncodeUtf16Le(u"[Options]\r\nCurLang=Deutsch\r\n"));
    fake::System().osMajor = 5;
    Form().Initialise();
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].text, u"Zu alt");
    EXPECT_EQ(fake::Boxes().shown[0].caption, u"Achtung");

    form.reset();
    fake::Boxes().shown.clear();
    fake::System().osMajor = 10;
    fake::Mutexes().Create(kMutexName);
    Form().Initialise();
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].text, u"L\u00e4uft schon");
    EXPECT_EQ(fake::Boxes().shown[0].caption, u"Hinweis");
}

TEST_F(MainFormTest, TeardownWritesTheOptionsEvenAfterAnEndedStart) {
    fake::System().osMajor = 5;
    Form().Initialise();
    ASSERT_TRUE(Form().Terminated());
    EXPECT_EQ(fake::Disk().files.count(kOpts), 0u);
    Form().ShutDown();
    ASSERT_EQ(fake::Disk().files.count(kOpts), 1u);
    EXPECT_EQ(fake::Disk().files[kOpts].substr(0, 2), std::string("\xFF\xFE", 2));
}

TEST_F(MainFormTest, FailedSavesAtTeardownAreReportedAndTheTeardownGoesOn) {
    static int reports;
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept { ++reports; });
    Form().Initialise();
    Form().Launch();
    fake::Disk().failWrites = true;
    Form().ShutDown();
    EXPECT_EQ(reports, 2) << "both settings files are reported";
    EXPECT_EQ(Form().Timer(), nullptr);
    EXPECT_EQ(Form().Intfs(), nullptr) << "the icons leave the notification area all the same";
    EXPECT_EQ(Form().Opts(), nullptr);
    EXPECT_TRUE(fake::MmTimer().events.empty());
    SetErrorHandler(nullptr);
}

TEST_F(MainFormTest, StartUpPutsBackAMissingLogOnValueAndRemovesNone) {
    fake::Application().exePath = u"C:\\Pulsivo\\Pulsivo.exe";
    const std::u16string mine = u"\"C:\\Pulsivo\\Pulsivo.exe\" /tray";
    const std::u16string other = u"\"D:\\Old\\Pulsivo.exe\" /tray";
    struct Case {
        const char* what;
        const char16_t* startUp;
        std::optional<std::u16string> before, after;
    };
    const Case cases[] = {
        {"wanted and missing: written", u"1", std::nullopt, mine},
        {"wanted and there: left as it is", u"1", other, other},
        {"not wanted and there: left as it is", u"0", other, other},
        {"not wanted and missing: stays missing", u"0", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        form.reset();
        fake::ResetAutostartFakes();
        auto& run = fake::UserKeys().keys[kRunKeyPath];
        if (c.before) run[kRunValueName] = *c.before;
        fake::Disk().AddFile(kOpts, std::string("\xFF\xFE", 2) +
                                        EncodeUtf16Le(std::u16string(u"[Options]\r\nStartUp=") + c.startUp + u"\r\n"));
        Form().Initialise();
        ASSERT_FALSE(Form().Terminated()) << c.what;
        const auto it = run.find(kRunValueName);
        EXPECT_EQ(it == run.end() ? std::nullopt : std::optional<std::u16string>(it->second), c.after) << c.what;
        EXPECT_EQ(Form().MenuItemStartup().Checked, c.startUp == std::u16string(u"1")) << c.what;
    }
}

TEST_F(MainFormTest, FirstInstanceHoldsTheMutexUntilDestroyed) {
    Form().Initialise();
    ASSERT_NE(Form().Mutex(), 0u);
    EXPECT_EQ(fake::Mutexes().existing[kMutexName], 1);
    Form().ShutDown();
    EXPECT_EQ(fake::Mutexes().existing[kMutexName], 0);
}

TEST_F(MainFormTest, TraySwitchMustBeExactAndMayStandAnywhere) {
    struct Case {
        std::vector<std::u16string> args;
        bool shown;
    };
    const Case cases[] = {
        {{}, true},
        {{u"/tray"}, false},
        {{u"-a", u"/tray", u"b"}, false},
        {{u"/TRAY"}, true},
        {{u"/tray "}, true},
        {{u"tray"}, true},
    };
    for (const Case& c : cases) {
        form.reset();
        fake::ResetFakes();
        fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
        view = fake::FakeFormView{};
        fake::Application().arguments = c.args;
        Form().Initialise();
        Form().Launch();
        EXPECT_EQ(view.visible, c.shown) << c.args.size();
        ASSERT_EQ(fake::MmTimer().events.size(), 1u);
        EXPECT_EQ(fake::MmTimer().events.begin()->second.delay, kStartInterval);
    }
}

TEST_F(MainFormTest, FirstTickSwitchesToTheSteadyPeriodLaterTicksLeaveOtherIntervals) {
    fake::System().processors = 3;
    Form().Initialise();
    Form().Launch();
    TTickTimer& timer = *Form().Timer();
    Form().ActivityTick(timer);
    EXPECT_EQ(timer.Interval(), 1200u);
    timer.SetInterval(777);
    Form().ActivityTick(timer);
    EXPECT_EQ(timer.Interval(), 777u);
}

TEST_F(MainFormTest, SystemCommandsAndCloseRequestsOnlyHide) {
    Form().Initialise();
    Form().Launch();
    struct Case {
        std::uint32_t message;
        std::uintptr_t wParam;
        bool handled;
        bool hides;
    };
    for (Case c : {Case{msg::kSysCommand, kScMinimize, true, true}, Case{msg::kSysCommand, kScClose, true, true},
                   Case{msg::kSysCommand, kScMaximize, true, false}, Case{msg::kSysCommand, 0xF120, false, false},
                   Case{msg::kClose, 0, true, true}}) {
        view.visible = true;
        const int trims = fake::System().trims;
        std::intptr_t result = -1;
        EXPECT_EQ(Form().WndProc(c.message, c.wParam, 0, result), c.handled) << std::hex << c.wParam;
        EXPECT_EQ(view.visible, !c.hides) << std::hex << c.wParam;
        EXPECT_EQ(fake::System().trims, trims + (c.hides ? 1 : 0)) << "hiding trims the working set";
        EXPECT_EQ(view.loopEnds, 0);
    }
}

TEST_F(MainFormTest, ExitEndsTheLoopAndDestroyKillsTheTimer) {
    Form().Initialise();
    Form().Launch();
    ASSERT_EQ(fake::MmTimer().events.size(), 1u);
    TMenuItem* exit = Form().MainMenu().Find(u"MenuItemExit");
    ASSERT_NE(exit, nullptr);
    exit->OnClick(*exit);
    EXPECT_TRUE(Form().Exiting());
    EXPECT_EQ(view.loopEnds, 1);
    EXPECT_FALSE(view.visible);
    Form().ShutDown();
    EXPECT_TRUE(fake::MmTimer().events.empty()) << "the periodic event is killed";
    EXPECT_EQ(Form().Timer(), nullptr);
    EXPECT_EQ(Form().Mutex(), 0u);
    Form().ShutDown();  // a second teardown finds nothing to do
}

TEST_F(MainFormTest, SessionEndAnswersYesThenTearsDownAtOnce) {
    Form().Initialise();
    Form().Launch();
    std::intptr_t result = 0;
    ASSERT_TRUE(Form().WndProc(msg::kQueryEndSession, 0, 0, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(view.loopEnds, 0);
    ASSERT_TRUE(Form().WndProc(msg::kEndSession, 0, 0, result));
    EXPECT_FALSE(fake::MmTimer().events.empty()) << "a cancelled session end changes nothing";
    EXPECT_EQ(fake::Disk().files.count(kOpts), 0u);
    ASSERT_TRUE(Form().WndProc(msg::kEndSession, 1, 0, result));
    EXPECT_EQ(fake::Disk().files.count(kOpts), 1u) << "written before the answer";
    EXPECT_TRUE(fake::MmTimer().events.empty()) << "no tick after the session's end";
    EXPECT_EQ(view.loopEnds, 1);
    EXPECT_TRUE(Form().Exiting());
    // The teardown after the loop does not write the files a second time.
    fake::Disk().failWrites = true;
    static int reports;
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept { ++reports; });
    Form().ShutDown();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Form().Intfs(), nullptr);
    SetErrorHandler(nullptr);
}

TEST_F(MainFormTest, SessionEndInsideTheTicksErrorBoxFreesNothingTheTickStillUses) {
    Form().Initialise();
    Form().Launch();
    TTickTimer& timer = *Form().Timer();
    Snapshot().Table = {fake::MakeRow(1, u"LAN", u"Adapter")};
    Snapshot().NumEntries = 1;
    timer.TimerWindowProc(msg::kTimer, timer.TimerId(), 0);
    ASSERT_EQ(Form().Intfs()->Count(), 2);
    // The interface goes while its settings file cannot be read: the removal's save fails and the
    // tick reports it in an error box, whose message loop sees the session end.
    const std::u16string intfs = std::u16string(kLocal) + u"\\Pulsivo\\PvoIntfs.ini";
    fake::Disk().AddFile(intfs, "[x]\r\n");
    fake::Disk().unreadable.insert(intfs);
    static TMainForm* current;
    static int reports;
    current = &Form();
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept {
        if (++reports > 1) return;
        std::intptr_t answer = 0;
        current->WndProc(msg::kQueryEndSession, 0, 0, answer);
        current->WndProc(msg::kEndSession, 1, 0, answer);
    });
    Snapshot().Table.clear();
    Snapshot().NumEntries = 0;
    timer.TimerWindowProc(msg::kTimer, timer.TimerId(), 0);
    EXPECT_EQ(reports, 1) << "the tick's error; nothing is shown while the session ends";
    EXPECT_EQ(fake::Disk().files.count(kOpts), 1u) << "the options are written before the answer";
    EXPECT_EQ(view.loopEnds, 1);
    EXPECT_TRUE(fake::MmTimer().events.empty());
    EXPECT_FALSE(timer.InHandler());
    ASSERT_NE(Form().Intfs(), nullptr) << "freed only by the teardown after the loop";
    const std::uint64_t ticks = Form().TickCount();
    Form().ActivityTick(timer);  // a tick still queued does nothing
    EXPECT_EQ(Form().TickCount(), ticks);
    Form().ShutDown();
    EXPECT_EQ(Form().Intfs(), nullptr);
    EXPECT_EQ(reports, 1) << "the teardown after the session's end tries again, silently";
    SetErrorHandler(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Placement

TEST_F(MainFormTest, CentresOnTheCursorMonitorTruncatingTowardZero) {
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
        Place({0, 0, 483, 335});
        fake::Screens().cursor = c.cursor;
        Form().CenterOnCursorMonitor();
        EXPECT_EQ(view.bounds, c.expected) << c.cursor.X << "," << c.cursor.Y;
    }
}

TEST_F(MainFormTest, CentresWithTheSizeTheWindowTakesOnAMonitorOfAnotherScale) {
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

TEST_F(MainFormTest, MonitorLargerThanWindowOddDifferenceTruncatesTowardZero) {
    // A window wider than its monitor: the negative half truncates toward zero (-1, not -2).
    fake::Screens().monitors.clear();
    fake::Screens().AddMonitor(1, {0, 0, 400, 300}, {0, 0, 400, 300});
    Place({0, 0, 403, 303});
    Form().CenterOnCursorMonitor();
    EXPECT_EQ(view.bounds, (TRect{-1, -1, 402, 302}));
}

TEST_F(MainFormTest, NoCursorOrNoMonitorLeavesTheWindowWhereItIs) {
    Place({5, 6, 105, 106});
    fake::Screens().cursorFails = true;
    Form().CenterOnCursorMonitor();
    EXPECT_EQ(view.setBounds, 0);
    fake::Screens().cursorFails = false;
    fake::Screens().infoFails = true;
    Form().CenterOnCursorMonitor();
    EXPECT_EQ(view.setBounds, 0);
}

TEST_F(MainFormTest, ShowingFromHiddenRecentresShowingWhileVisibleKeepsPosition) {
    fake::Screens().monitors.clear();
    fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    fake::Screens().AddMonitor(2, {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040});
    Place({100, 100, 582, 435});
    fake::Screens().cursor = {3000, 500};
    Form().ShowSettings();
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.bounds.Left, 1920 + (1920 - 482) / 2) << "re-centred on the cursor's monitor";
    Place({300, 200, 782, 535});
    Form().ShowSettings();
    EXPECT_EQ(view.bounds, (TRect{300, 200, 782, 535})) << "a visible window keeps its place";
}

TEST_F(MainFormTest, RescueRulesInTheirOrder) {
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
        EXPECT_EQ(view.bounds.Width(), 400) << c.what;
    }
}

TEST_F(MainFormTest, ShowInWorkAreaShowsAndRestoresAMinimisedWindow) {
    view.minimized = true;
    Form().ShowInWorkArea();
    EXPECT_EQ(view.showCommands, (std::vector<int>{sw::kShow, sw::kRestore}));
    EXPECT_TRUE(view.visible);
    EXPECT_FALSE(view.minimized);
}

TEST_F(MainFormTest, ShowForIntfFindsTheEntryWithoutRegardToCaseAndIgnoresUnknownKeys) {
    Form().Initialise();
    const std::u16string key = Form().Intfs()->AddIntf(fake::MakeRow(1, u"LAN", u"Adapter"))->Key;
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
    for (const Case& c : cases) {
        Form().HideSettings();
        Form().SelectIntfItem(1);
        fake::Windows().foreground.clear();
        const int shows = view.shows;
        Form().ShowForIntf(c.key);
        EXPECT_EQ(view.visible, c.shown) << c.what;
        EXPECT_EQ(view.shows, shows + (c.shown ? 1 : 0)) << c.what;
        EXPECT_EQ(Form().Controls().CBIntf.ItemIndex, c.item) << c.what;
        EXPECT_EQ(fake::Windows().foreground,
                  c.shown ? std::vector<WindowHandle>{view.handle} : std::vector<WindowHandle>{})
            << c.what;
    }
}

TEST_F(MainFormTest, HideSettingsHidesAndTrimsTheWorkingSet) {
    view.visible = true;
    Form().HideSettings();
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.showCommands, (std::vector<int>{sw::kHide}));
    EXPECT_EQ(fake::System().trims, 1);
}

}  // namespace
}  // namespace pv
