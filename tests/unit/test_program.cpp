// The program's spine: start-up order and checks, the tray switch, the close rules, the first
// tick and the teardown.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/program.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_files.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "netmon/interface_table.h"
#include "platform/errors.h"
#include "platform/utf.h"
#include "settings/autostart.h"
#include "settings/language_table.h"
#include "base/text.h"
#include "timing/tick_timer.h"
#include "unit/program_fixture.h"

namespace pv {
namespace {

// Holds one TProgram, made on first use over a fake main window view; resetting the pointer makes
// the next Program() call build a new one against the same view.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetUpDesktop(view);
    }
    void TearDown() override {
        // The program is destroyed before the language table is freed and the fakes are reset, so
        // its destructor still runs against the fakes it was built over.
        program.reset();
        FreeLangTable();
        fake::ResetFakes();
    }
    TProgram& Program() {
        // Building on first use lets a test arrange fakes before the constructor runs.
        if (!program) program = std::make_unique<TProgram>(view);
        return *program;
    }
    void Place(TRect r) {
        view.bounds = r;
        fake::Screens().windowRect = r;
    }
    static constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";
    // The options file of a run that is not portable; tests seed it to choose settings and check
    // whether it exists to see whether a save happened.
    static constexpr char16_t kOpts[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo\\PvoOpts.ini";
    fake::FakeMainWindowView view;
    std::unique_ptr<TProgram> program;
};

TEST(TickPeriod, ByProcessorCount) {
    struct Case {
        std::uint32_t processors, period;
    };
    // With 0 or 1 processors the period is 1800 ms; it falls with more processors and stays at
    // 1000 from four up to 64.
    for (Case c : {Case{0, 1800}, Case{1, 1800}, Case{2, 1600}, Case{3, 1200}, Case{4, 1000}, Case{8, 1000},
                   Case{64, 1000}})
        EXPECT_EQ(TickPeriodFor(c.processors), c.period) << c.processors;
}

TEST_F(ProgramTest, CreateStartsTheClockAtTheStartIntervalAndCentresTheWindow) {
    fake::System().processors = 2;
    Program().Initialise();
    ASSERT_FALSE(Program().Terminated());
    ASSERT_NE(Program().Timer(), nullptr);
    EXPECT_TRUE(Program().Timer()->Enabled()) << "the start-up goes on while the first period runs";
    ASSERT_EQ(fake::MmTimer().events.size(), 1u);
    EXPECT_EQ(fake::MmTimer().events.begin()->second.delay, kStartInterval);
    // With two processors the steady period is 1600, yet the clock started at kStartInterval; the
    // first tick is what switches it.
    EXPECT_EQ(Program().TickPeriod(), 1600u);
    EXPECT_EQ(view.handleNeeded, 1);
    EXPECT_FALSE(view.visible) << "the window stays hidden until Launch";
    // The centre of this 482 by 335 window lies at (719 + 241, 372 + 167) = (960, 539).
    EXPECT_EQ(view.bounds, (TRect{719, 372, 719 + 482, 372 + 335}));
    EXPECT_NE(Program().Settings()->MainMenu().Find(u"MenuItemExit"), nullptr);
}

TEST_F(ProgramTest, OldSystemShowsWarningAndEndsWithoutWindowOrMutex) {
    fake::System().osMajor = 5;
    Program().Initialise();
    EXPECT_TRUE(Program().Terminated());
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    // Owner 0: no window exists yet to own the box.
    EXPECT_EQ(fake::Boxes().shown[0].owner, 0u);
    EXPECT_EQ(fake::Boxes().shown[0].flags, mb::kIconWarning | mb::kOk);
    EXPECT_EQ(view.handleNeeded, 0);
    EXPECT_EQ(Program().Timer(), nullptr);
    // No mutex handle exists, so the version check ends the start-up before any mutex is created.
    EXPECT_TRUE(fake::Mutexes().handles.empty());
}

// Start is what each system's main runs: the program runs on only when the start-up neither ended
// nor failed, and a failure is reported, not thrown.
TEST_F(ProgramTest, StartRunsOnOnlyWhenTheStartUpNeitherEndedNorFailed) {
    struct Case {
        const char* What;
        std::function<void()> Arrange;
        bool RunsOn;
        std::size_t Reports;
    };
    const Case cases[] = {
        {"a plain start", [] {}, true, 0},
        {"an old system", [] { fake::System().osMajor = 5; }, false, 0},
        {"the clock cannot start", [] { fake::MmTimer().failSetEvent = true; }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        program.reset();
        test::SetUpDesktop(view);
        // Each case collects its own reported errors, so the counts do not carry over between
        // cases.
        test::CollectReportedErrors();
        c.Arrange();
        EXPECT_EQ(Program().Start(), c.RunsOn);
        EXPECT_EQ(test::ReportedErrors().size(), c.Reports);
        EXPECT_EQ(view.visible, c.RunsOn) << "the settings window shows only for a program that runs on";
        // Without this ShutDown, the next case's program would find this one's mutex and end as a
        // second instance.
        Program().ShutDown();
        view.visible = false;
        SetErrorHandler(nullptr);
    }
}

TEST_F(ProgramTest, SecondInstanceShowsInformationAndLeavesTheFirstMutexAlone) {
    // The mutex is created before this program's Initialise, as an already running instance would
    // have done.
    const MutexHandle first = fake::Mutexes().Create(kMutexName);
    Program().Initialise();
    EXPECT_TRUE(Program().Terminated());
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].flags, mb::kIconInformation | mb::kOk);
    EXPECT_EQ(Program().Mutex(), 0u);
    Program().ShutDown();
    // existing counts the open handles for each name; shutting down the ended instance must not
    // close the first instance's handle.
    EXPECT_EQ(fake::Mutexes().existing[kMutexName], 1) << "only the first instance's handle remains";
    EXPECT_EQ(fake::Mutexes().handles.count(first), 1u);
}

TEST_F(ProgramTest, StartUpBoxesSpeakTheCurrentLanguage) {
    // Texts are keyed by number in each language. The warning takes 23 as its text and 24 as its
    // caption, and the information box takes 25 and 26; the options file picks Deutsch.
    LangTable().LoadFromText(u"[English]\n23=Too old\n24=Pulsivo\n25=Already running\n26=Note\n"
                             u"[Deutsch]\n23=Zu alt\n24=Achtung\n25=L\u00e4uft schon\n26=Hinweis\n");
    fake::Disk().AddFile(kOpts, std::string("\xFF\xFE", 2) + EncodeUtf16Le(u"[Options]\r\nCurLang=Deutsch\r\n"));
    fake::System().osMajor = 5;
    Program().Initialise();
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].text, u"Zu alt");
    EXPECT_EQ(fake::Boxes().shown[0].caption, u"Achtung");

    // Second half: a new program on a current system with the mutex already held, so the
    // second-instance box is the one shown.
    program.reset();
    fake::Boxes().shown.clear();
    fake::System().osMajor = 10;
    fake::Mutexes().Create(kMutexName);
    Program().Initialise();
    ASSERT_EQ(fake::Boxes().shown.size(), 1u);
    EXPECT_EQ(fake::Boxes().shown[0].text, u"L\u00e4uft schon");
    EXPECT_EQ(fake::Boxes().shown[0].caption, u"Hinweis");
}

TEST_F(ProgramTest, TeardownWritesTheOptionsEvenAfterAnEndedStart) {
    fake::System().osMajor = 5;
    Program().Initialise();
    ASSERT_TRUE(Program().Terminated());
    // The ended Initialise wrote nothing yet; the file appears only at ShutDown.
    EXPECT_EQ(fake::Disk().files.count(kOpts), 0u);
    Program().ShutDown();
    ASSERT_EQ(fake::Disk().files.count(kOpts), 1u);
    // The file starts with the same two-byte prefix that the tests put before seeded files.
    EXPECT_EQ(fake::Disk().files[kOpts].substr(0, 2), std::string("\xFF\xFE", 2));
}

TEST_F(ProgramTest, FailedSavesAtTeardownAreReportedAndTheTeardownGoesOn) {
    // Static, because a captureless lambda can reach only variables with static storage.
    static int reports;
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept { ++reports; });
    Program().Initialise();
    Program().Launch();
    fake::Disk().failWrites = true;
    Program().ShutDown();
    // One report for each settings file, options and interfaces, and ShutDown neither throws nor
    // stops after them.
    EXPECT_EQ(reports, 2) << "both settings files are reported";
    EXPECT_EQ(Program().Timer(), nullptr);
    EXPECT_EQ(Program().Intfs(), nullptr) << "the icons leave the notification area all the same";
    EXPECT_EQ(Program().Opts(), nullptr);
    EXPECT_TRUE(fake::MmTimer().events.empty());
    SetErrorHandler(nullptr);
}

TEST_F(ProgramTest, StartUpPutsBackAMissingLogOnValueAndRemovesNone) {
    fake::Application().exePath = u"C:\\Pulsivo\\Pulsivo.exe";
    // The value this program would write: its own path in quotes, followed by the tray switch.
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
        program.reset();
        // Clears the fake run key between cases, so one case's written value does not become the
        // next case's prior value.
        fake::ResetAutostartFakes();
        auto& run = fake::UserKeys().keys[kRunKeyPath];
        if (c.before) run[kRunValueName] = *c.before;
        fake::Disk().AddFile(kOpts, std::string("\xFF\xFE", 2) +
                                        EncodeUtf16Le(std::u16string(u"[Options]\r\nStartUp=") + c.startUp + u"\r\n"));
        Program().Initialise();
        ASSERT_FALSE(Program().Terminated()) << c.what;
        const auto it = run.find(kRunValueName);
        EXPECT_EQ(it == run.end() ? std::nullopt : std::optional<std::u16string>(it->second), c.after) << c.what;
        // The menu check follows the StartUp option, not the registry value.
        EXPECT_EQ(Program().Settings()->MenuItemStartup().Checked, c.startUp == std::u16string(u"1")) << c.what;
    }
}

TEST_F(ProgramTest, FirstInstanceHoldsTheMutexUntilDestroyed) {
    Program().Initialise();
    ASSERT_NE(Program().Mutex(), 0u);
    EXPECT_EQ(fake::Mutexes().existing[kMutexName], 1);
    Program().ShutDown();
    // Drops to zero once ShutDown closes the handle, so a later start can be the first instance.
    EXPECT_EQ(fake::Mutexes().existing[kMutexName], 0);
}

TEST_F(ProgramTest, TraySwitchMustBeExactAndMayStandAnywhere) {
    struct Case {
        std::vector<std::u16string> args;
        bool shown;
    };
    // Only the exact lower-case argument counts, in any position; a case change, a trailing space
    // or a missing slash leaves the window shown.
    const Case cases[] = {
        {{}, true},
        {{u"/tray"}, false},
        {{u"-a", u"/tray", u"b"}, false},
        {{u"/TRAY"}, true},
        {{u"/tray "}, true},
        {{u"tray"}, true},
    };
    for (const Case& c : cases) {
        program.reset();
        fake::ResetFakes();
        // After the full reset, one 1920 by 1080 monitor is added, with 40 pixels taken off the
        // bottom of its work area.
        fake::Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
        view = fake::FakeMainWindowView{};
        fake::Application().arguments = c.args;
        Program().Initialise();
        Program().Launch();
        EXPECT_EQ(view.visible, c.shown) << c.args.size();
        ASSERT_EQ(fake::MmTimer().events.size(), 1u);
        // The switch changes only visibility; the clock still starts at kStartInterval.
        EXPECT_EQ(fake::MmTimer().events.begin()->second.delay, kStartInterval);
    }
}

TEST_F(ProgramTest, APeriodBeforeThePartsAreCompleteIsLetPass) {
    // A message loop inside the start-up (an error box, say) hands on the first period.
    bool ticked = false;
    // A tick is delivered from inside Initialise, while the handle is being made and before Launch
    // has run.
    view.onHandleNeeded = [&] {
        Program().ActivityTick(*Program().Timer());
        ticked = true;
    };
    Program().Initialise();
    ASSERT_TRUE(ticked);
    EXPECT_EQ(Program().Timer()->Interval(), kStartInterval) << "still waiting for the first period";
    EXPECT_FALSE(Program().Display()->IconsPrepared()) << "nothing was shown";
    Program().Launch();
    Program().ActivityTick(*Program().Timer());
    // After Launch, the first tick moves the interval to the steady period and prepares the icons.
    EXPECT_EQ(Program().Timer()->Interval(), Program().TickPeriod());
    EXPECT_TRUE(Program().Display()->IconsPrepared());
}

TEST_F(ProgramTest, FirstTickSwitchesToTheSteadyPeriodLaterTicksLeaveOtherIntervals) {
    fake::System().processors = 3;
    Program().Initialise();
    Program().Launch();
    TTickTimer& timer = *Program().Timer();
    Program().ActivityTick(timer);
    // Three processors give 1200, as in the period table.
    EXPECT_EQ(timer.Interval(), 1200u);
    // An interval set after the first tick is kept, since only the first tick switches it.
    timer.SetInterval(777);
    Program().ActivityTick(timer);
    EXPECT_EQ(timer.Interval(), 777u);
}

TEST_F(ProgramTest, MinimiseAndCloseRequestsOnlyHide) {
    Program().Initialise();
    Program().Launch();
    struct Case {
        const char* what;
        std::function<void(TProgram&)> request;
    };
    for (const Case& c : {Case{"minimise", &TProgram::MinimiseRequested}, Case{"close", &TProgram::CloseRequested}}) {
        view.visible = true;
        // Trims are counted before each request, so each case must add exactly one; no loop end
        // shows that hiding never ends the message loop.
        const int trims = fake::System().trims;
        c.request(Program());
        EXPECT_FALSE(view.visible) << c.what;
        EXPECT_EQ(fake::System().trims, trims + 1) << c.what << ": hiding trims the working set";
        EXPECT_EQ(view.loopEnds, 0) << c.what;
    }
}

TEST_F(ProgramTest, ExitEndsTheLoopAndDestroyKillsTheTimer) {
    Program().Initialise();
    Program().Launch();
    ASSERT_EQ(fake::MmTimer().events.size(), 1u);
    TMenuItem* exit = Program().Settings()->MainMenu().Find(u"MenuItemExit");
    ASSERT_NE(exit, nullptr);
    // Invoked through the menu item's own handler, as a click would invoke it.
    exit->OnClick(*exit);
    EXPECT_TRUE(Program().Exiting());
    EXPECT_EQ(view.loopEnds, 1);
    EXPECT_FALSE(view.visible);
    Program().ShutDown();
    EXPECT_TRUE(fake::MmTimer().events.empty()) << "the periodic event is killed";
    EXPECT_EQ(Program().Timer(), nullptr);
    EXPECT_EQ(Program().Mutex(), 0u);
    Program().ShutDown();  // a second teardown finds nothing to do
}

TEST_F(ProgramTest, SessionEndAnswersYesThenTearsDownAtOnce) {
    Program().Initialise();
    Program().Launch();
    // SessionEnding only answers; nothing is written or stopped until EndSession.
    EXPECT_TRUE(Program().SessionEnding());
    EXPECT_EQ(view.loopEnds, 0);
    EXPECT_FALSE(fake::MmTimer().events.empty()) << "asking whether the session may end changes nothing";
    EXPECT_EQ(fake::Disk().files.count(kOpts), 0u);
    Program().EndSession();
    EXPECT_EQ(fake::Disk().files.count(kOpts), 1u) << "written before the answer";
    EXPECT_TRUE(fake::MmTimer().events.empty()) << "no tick after the session's end";
    EXPECT_EQ(view.loopEnds, 1);
    EXPECT_TRUE(Program().Exiting());
    // The teardown after the loop does not write the files a second time.
    fake::Disk().failWrites = true;
    static int reports;
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept { ++reports; });
    // The log position is taken before ShutDown, so only the teardown's own disk steps are
    // checked.
    const std::size_t logged = fake::Disk().log.size();
    Program().ShutDown();
    EXPECT_EQ(reports, 0);
    std::vector<std::string> written;  // every step of the teardown on the disk but reading
    for (std::size_t i = logged; i < fake::Disk().log.size(); ++i)
        if (fake::Disk().log[i].rfind(u"read ", 0) != 0) written.push_back(Utf16ToUtf8(fake::Disk().log[i]));
    EXPECT_EQ(written, std::vector<std::string>{});
    EXPECT_EQ(Program().Intfs(), nullptr);
    SetErrorHandler(nullptr);
}

TEST_F(ProgramTest, SessionEndInsideTheTicksErrorBoxFreesNothingTheTickStillUses) {
    Program().Initialise();
    Program().Launch();
    TTickTimer& timer = *Program().Timer();
    Program().TableSnapshot().Table().Table = {fake::MakeRow(1, u"LAN", u"Adapter")};
    Program().TableSnapshot().Table().NumEntries = 1;
    timer.HandleWindowEvent(WindowEvent::Tick(timer.TimerId()));
    // One row gives a count of 2, one more than the rows, as the two-program test also shows.
    ASSERT_EQ(Program().Intfs()->Count(), 2);
    // The interface goes while its settings file cannot be read: the removal's save fails and the
    // tick reports it in an error box, whose message loop sees the session end.
    const std::u16string intfs = std::u16string(kLocal) + u"\\Pulsivo\\PvoIntfs.ini";
    fake::Disk().AddFile(intfs, "[x]\r\n");
    fake::Disk().unreadable.insert(intfs);
    // Static, so that the captureless handler can reach the program and the report count.
    static TProgram* current;
    static int reports;
    current = &Program();
    reports = 0;
    SetErrorHandler([](const std::u16string&) noexcept {
        // Only the first report reacts: it asks, then ends the session from inside the tick, as
        // the error box's loop would.
        if (++reports > 1) return;
        EXPECT_TRUE(current->SessionEnding());
        current->EndSession();
    });
    Program().TableSnapshot().Table().Table.clear();
    Program().TableSnapshot().Table().NumEntries = 0;
    timer.HandleWindowEvent(WindowEvent::Tick(timer.TimerId()));
    EXPECT_EQ(reports, 1) << "the tick's error; nothing is shown while the session ends";
    EXPECT_EQ(fake::Disk().files.count(kOpts), 1u) << "the options are written before the answer";
    EXPECT_EQ(view.loopEnds, 1);
    EXPECT_TRUE(fake::MmTimer().events.empty());
    // The tick's handler has returned despite the session ending inside it.
    EXPECT_FALSE(timer.InHandler());
    ASSERT_NE(Program().Intfs(), nullptr) << "freed only by the teardown after the loop";
    const std::uint64_t ticks = Program().TickCount();
    Program().ActivityTick(timer);  // a tick still queued does nothing
    EXPECT_EQ(Program().TickCount(), ticks);
    Program().ShutDown();
    EXPECT_EQ(Program().Intfs(), nullptr);
    EXPECT_EQ(reports, 1) << "the teardown after the session's end tries again, silently";
    SetErrorHandler(nullptr);
}


// Two programs in one process, each started over an IP Helper, a Network List Manager and a named
// mutex of its own: each timer reads its own machine's table into its own snapshot, a pass of one
// holds only its own busy flag, the internet flags come from each one's own connections, and
// ending one releases only its own entry points.
// A panel holds menus ready before a click: it must hear when what they show may have changed.
TEST_F(ProgramTest, TheViewHearsWhenInterfacesOrTheLanguageChangeWhatMenusShow) {
    Program().Initialise();
    ASSERT_FALSE(Program().Terminated());
    // Reset after Initialise, so only the calls below are counted.
    view.menusRefreshed = 0;
    Program().InterfacesChanged();
    EXPECT_EQ(view.menusRefreshed, 1);
    Program().ApplyLangTexts();  // a language chosen
    EXPECT_EQ(view.menusRefreshed, 2);
    Program().ActivityTick(*Program().Timer());  // a period where nothing came or went
    EXPECT_EQ(view.menusRefreshed, 2);
}

TEST_F(ProgramTest, TwoProgramsInOneProcessShareNoNetworkState) {
    fake::ResetNetmonFakes();
    const TMibIfRow2 lan = fake::MakeRow(1, u"LAN", u"Adapter");
    const TMibIfRow2 wifi = fake::MakeRow(2, u"WiFi", u"Adapter");
    fake::FakeIpHelper& firstTable = fake::IpHelp();
    fake::FakeConnectivity& firstNlm = fake::Nlm();
    firstTable.rows = {lan};
    firstNlm.connections = {{lan.InterfaceGuid, kNlmConnectivityIpv4Internet}};
    // The second program's fakes live on the stack and are installed only around its Initialise.
    fake::FakeIpHelper secondTable;
    fake::FakeConnectivity secondNlm;
    fake::FakeNamedMutex secondMutexes;  // another session, as far as the instance check goes
    secondTable.rows = {wifi, fake::MakeRow(3, u"WiFi 2", u"Adapter")};
    secondNlm.connections = {{wifi.InterfaceGuid, kNlmConnectivityIpv6Internet}};

    TProgram& first = Program();
    first.Initialise();
    // The overrides are removed again before any tick, so whatever the second program uses later
    // must have been bound during its Initialise.
    Service<IIpHelper>::Override(&secondTable);
    Service<IConnectivity>::Override(&secondNlm);
    Service<INamedMutex>::Override(&secondMutexes);
    fake::FakeMainWindowView secondView;
    auto second = std::make_unique<TProgram>(secondView);
    second->Initialise();
    Service<IIpHelper>::Override(nullptr);
    Service<IConnectivity>::Override(nullptr);
    Service<INamedMutex>::Override(nullptr);
    ASSERT_FALSE(first.Terminated());
    ASSERT_FALSE(second->Terminated());

    // Entry points: one library of each machine, bound once each.
    ASSERT_NE(first.IpHelperBinding(), nullptr);
    ASSERT_NE(second->IpHelperBinding(), nullptr);
    EXPECT_EQ(firstTable.libraries, 1);
    EXPECT_EQ(secondTable.libraries, 1);

    // The snapshot: each period fills its own program's copy from its own machine.
    fake::MmTimer().Fire(first.Timer()->TimerId());
    EXPECT_EQ(firstTable.calls, 1);
    EXPECT_EQ(secondTable.calls, 0);
    ASSERT_EQ(first.TableSnapshot().Table().NumEntries, 1u);
    EXPECT_EQ(IfString(first.TableSnapshot().Table().Table[0].Alias), u"LAN");
    EXPECT_EQ(second->TableSnapshot().Table().NumEntries, 0u) << "the other program's period filled this one";
    fake::MmTimer().Fire(second->Timer()->TimerId());
    EXPECT_EQ(secondTable.calls, 1);
    ASSERT_EQ(second->TableSnapshot().Table().NumEntries, 2u);
    EXPECT_EQ(IfString(second->TableSnapshot().Table().Table[0].Alias), u"WiFi");
    EXPECT_EQ(first.TableSnapshot().Table().NumEntries, 1u);

    // The busy flag: a pass of the first program leaves the second one's periods alone.
    const std::size_t postedBefore = fake::Windows().posted.size();
    {
        // While this pass holds the first snapshot busy, both timers fire.
        TSnapshotPass pass(first.TableSnapshot());
        EXPECT_TRUE(first.TableSnapshot().Busy());
        EXPECT_FALSE(second->TableSnapshot().Busy());
        fake::MmTimer().Fire(second->Timer()->TimerId());
        fake::MmTimer().Fire(first.Timer()->TimerId());
    }
    EXPECT_EQ(secondTable.calls, 2) << "the second program's period was held up by the first one's pass";
    EXPECT_EQ(firstTable.calls, 1) << "a busy period read the table";
    // One tick message was posted, and it went to the second program's timer window, so the busy
    // first program posted nothing.
    ASSERT_EQ(fake::Windows().posted.size(), postedBefore + 1);
    EXPECT_EQ(fake::Windows().posted.back().window, second->Timer()->Window());

    // Connectivity: the first pass of each asks its own Network List Manager.
    fake::Windows().DispatchPosted();  // each program's first tick
    EXPECT_EQ(firstNlm.creates, 1);
    EXPECT_EQ(secondNlm.creates, 1);
    ASSERT_EQ(first.Intfs()->Count(), 2);
    ASSERT_EQ(second->Intfs()->Count(), 3);
    EXPECT_TRUE(first.Intfs()->Find(GuidToString(lan.InterfaceGuid))->Internet);
    EXPECT_TRUE(second->Intfs()->Find(GuidToString(wifi.InterfaceGuid))->Internet);
    EXPECT_EQ(first.Intfs()->Find(GuidToString(wifi.InterfaceGuid)), nullptr);
    // Each program holds its own connectivity map.
    EXPECT_NE(first.ConnectivityMap(), second->ConnectivityMap());

    // Ending one program releases its own entry points; the other one still reads its table.
    first.ShutDown();
    // ShutDown of the first program frees only its library and its manager.
    EXPECT_EQ(firstTable.libraries, 0);
    EXPECT_EQ(secondTable.libraries, 1);
    EXPECT_EQ(firstNlm.liveManagers, 0);
    EXPECT_EQ(secondNlm.liveManagers, 1);
    const int secondCalls = secondTable.calls;
    fake::MmTimer().Fire(second->Timer()->TimerId());
    EXPECT_EQ(secondTable.calls, secondCalls + 1);
    // Destroying the second program without ShutDown still frees its library and empties
    // outstanding.
    second.reset();
    EXPECT_EQ(secondTable.libraries, 0);
    EXPECT_TRUE(secondTable.outstanding.empty());
}

}  // namespace
}  // namespace pv
