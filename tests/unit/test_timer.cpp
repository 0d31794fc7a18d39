// The periodic timer: arming rules, the tick hand-over to the main thread, and the snapshot copy.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_platform.h"
#include "netmon/interface_table.h"
#include "platform/errors.h"
#include "test_netintf.h"
#include "timing/tick_timer.h"

namespace pv {
namespace {

// Runs the event's callback the way the system does: on a thread of its own.
void FireOnTimerThread(std::uint32_t id) {
    std::thread timerThread([id] { fake::MmTimer().Fire(id); });
    timerThread.join();
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetFakes();
        fake::MmTimer().periodMin = 10;
        fake::MmTimer().periodMax = 5000;
        ipHelper.reset();
        ipHelper = std::make_unique<TIpHelperBinding>();
    }
    void TearDown() override {
        ipHelper.reset();
        fake::ResetFakes();
    }
    fake::FakeMultimediaTimer& mm = fake::MmTimer();
    fake::FakeWindowing& wins = fake::Windows();
    std::unique_ptr<TIpHelperBinding> ipHelper;
    TTableSnapshot snapshot;
};

TEST_F(TimerTest, CreationReadsDeviceRangeRaisesResolutionAndArmsNothing) {
    TTickTimer timer;
    EXPECT_EQ(timer.PeriodMin(), 10u);
    EXPECT_EQ(timer.PeriodMax(), 5000u);
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(mm.beginPeriods, std::vector<std::uint32_t>{10});
    EXPECT_TRUE(wins.Exists(timer.Window()));
    EXPECT_EQ(mm.setEventCalls, 0);
}

TEST_F(TimerTest, DestructionEndsPeriodAndReleasesWindow) {
    WindowHandle w = 0;
    {
        TTickTimer timer;
        w = timer.Window();
    }
    EXPECT_EQ(mm.endPeriods, std::vector<std::uint32_t>{10});
    EXPECT_FALSE(wins.Exists(w));
}

TEST_F(TimerTest, ArmsOnlyWhenEnabledWithHandlerAndNonZeroInterval) {
    TTickTimer timer;
    timer.SetEnabled(true);
    EXPECT_EQ(mm.setEventCalls, 0) << "no OnTimer: nothing armed";
    timer.SetEnabled(true);
    EXPECT_EQ(mm.setEventCalls, 0);
    timer.SetOnTimer([](TTickTimer&) {});
    ASSERT_EQ(mm.events.size(), 1u) << "setting OnTimer later arms";
    const auto& e = mm.events.begin()->second;
    EXPECT_EQ(e.delay, 1000u);
    EXPECT_EQ(e.resolution, 1000u);
    EXPECT_EQ(e.user, reinterpret_cast<std::uintptr_t>(&timer)) << "the callback reaches this timer";
    EXPECT_EQ(e.flags, mmt::kPeriodic | mmt::kKillSynchronous);
    timer.SetEnabled(true);
    EXPECT_EQ(mm.setEventCalls, 1) << "enabling twice arms once";
    timer.SetEnabled(false);
    EXPECT_TRUE(mm.events.empty());
    EXPECT_EQ(timer.TimerId(), 0u) << "the id is cleared after every kill";
}

TEST_F(TimerTest, IntervalRules) {
    TTickTimer timer;
    timer.SetOnTimer([](TTickTimer&) {});
    timer.SetEnabled(true);
    ASSERT_EQ(mm.setEventCalls, 1);

    timer.SetInterval(1000);
    EXPECT_EQ(mm.setEventCalls, 1) << "same interval: no re-arm";

    struct Case {
        std::uint32_t value, expected;
    };
    // Each new argument re-arms, even when the clamped value equals the current one (0 after 3).
    for (Case c : {Case{0, 10}, Case{3, 10}, Case{100, 100}, Case{5000, 5000}, Case{5001, 5000},
                   Case{0xFFFFFFFFu, 5000}, Case{10, 10}}) {
        const int before = mm.setEventCalls;
        timer.SetInterval(c.value);
        EXPECT_EQ(timer.Interval(), c.expected) << c.value;
        EXPECT_EQ(mm.setEventCalls, before + 1) << "re-armed for " << c.value;
        ASSERT_EQ(mm.events.size(), 1u);
        EXPECT_EQ(mm.events.begin()->second.delay, c.expected);
    }
    const int before = mm.setEventCalls;
    timer.SetInterval(10);
    EXPECT_EQ(mm.setEventCalls, before) << "the argument equals the interval: nothing";
}

TEST_F(TimerTest, FailedArmingRaisesOutOfResources) {
    TTickTimer timer;
    timer.SetOnTimer([](TTickTimer&) {});
    mm.failSetEvent = true;
    try {
        timer.SetEnabled(true);
        FAIL() << "no error raised";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message, u"MyTimer: Not enough timers available");
    }
    EXPECT_EQ(timer.TimerId(), 0u);
    mm.failSetEvent = false;
    timer.SetInterval(200);
    EXPECT_NE(timer.TimerId(), 0u) << "the next successful re-arm starts an event";
}

TEST_F(TimerTest, ReArmingArmsTheNewEventBeforeTheOldOneGoes) {
    // The timer's thread must never be left without an event between the two (winmm may end its
    // thread then, and a new one is started for the next event).
    TTickTimer timer;
    timer.SetOnTimer([](TTickTimer&) {});
    timer.SetEnabled(true);
    const std::uint32_t first = timer.TimerId();
    timer.SetInterval(200);
    ASSERT_EQ(mm.killed, std::vector<std::uint32_t>{first});
    EXPECT_EQ(mm.armedAtKill, std::vector<std::size_t>{2}) << "the old event was killed while the new one ran";
    ASSERT_EQ(mm.events.size(), 1u);
    EXPECT_EQ(mm.events.begin()->first, timer.TimerId());
    EXPECT_EQ(mm.events.begin()->second.delay, 200u);

    // A re-arm that fails still ends the old event, and reports.
    const std::uint32_t second = timer.TimerId();
    mm.failSetEvent = true;
    EXPECT_THROW(timer.SetInterval(300), EOutOfResources);
    EXPECT_EQ(mm.killed.back(), second);
    EXPECT_TRUE(mm.events.empty());
    EXPECT_EQ(timer.TimerId(), 0u);
}

class TimerTickTest : public TimerTest {
protected:
    void SetUp() override {
        TimerTest::SetUp();
        fake::IpHelp().rows = {fake::MakeRow(1, u"eth0"), fake::MakeRow(2, u"wlan0")};
        snapshot.Clear();
        timer = std::make_unique<TTickTimer>([this] { return snapshot.TakeTable(*ipHelper); });
        timer->SetOnTimer([this](TTickTimer&) { ++ticks; });
        timer->SetEnabled(true);
    }
    void TearDown() override {
        timer->SetEnabled(false);
        timer.reset();
        TimerTest::TearDown();
    }
    std::uint32_t Id() const { return timer->TimerId(); }
    std::unique_ptr<TTickTimer> timer;
    int ticks = 0;
};

TEST_F(TimerTickTest, PeriodCopiesTableAndTickRunsOnMessageLoop) {
    mm.Fire(Id());
    EXPECT_EQ(ticks, 0) << "the callback only posts";
    ASSERT_EQ(wins.posted.size(), 1u);
    EXPECT_EQ(wins.posted[0].event.Kind, WindowEventKind::Tick);
    EXPECT_EQ(wins.posted[0].event.TimerId, Id());
    EXPECT_EQ(wins.posted[0].window, timer->Window());
    EXPECT_EQ(snapshot.Table().NumEntries, 2u);
    EXPECT_EQ(IfString(snapshot.Table().Table[1].Alias), u"wlan0");
    EXPECT_TRUE(fake::IpHelp().outstanding.empty()) << "the platform table is released";
    wins.DispatchPosted();
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTickTest, BusyPeriodPostsNothingAndNextPeriodPosts) {
    {
        TSnapshotPass pass(snapshot);
        EXPECT_TRUE(snapshot.Busy());
        FireOnTimerThread(Id());
        EXPECT_TRUE(wins.posted.empty());
        EXPECT_EQ(fake::IpHelp().calls, 0) << "a busy period does not read the table";
    }
    EXPECT_FALSE(snapshot.Busy());
    FireOnTimerThread(Id());
    EXPECT_EQ(wins.posted.size(), 1u);
}

TEST_F(TimerTickTest, FailedCopyGivesTheTableBackAndLeavesTheLastSnapshot) {
    fake::FakeIpHelper& api = fake::IpHelp();
    mm.Fire(Id());
    ASSERT_EQ(snapshot.Table().NumEntries, 2u);

    api.rows = {fake::MakeRow(3, u"a"), fake::MakeRow(4, u"b"), fake::MakeRow(5, u"c")};
    api.throwAtRow = 1;
    mm.Fire(Id());
    mm.Fire(Id());
    EXPECT_EQ(api.calls, 3);
    EXPECT_EQ(api.frees, api.calls) << "every table read is given back";
    EXPECT_TRUE(api.outstanding.empty());
    EXPECT_EQ(wins.posted.size(), 1u) << "a failed period posts no tick";
    ASSERT_EQ(snapshot.Table().NumEntries, 2u) << "half a copy is never handed over";
    ASSERT_EQ(snapshot.Table().Table.size(), 2u);
    EXPECT_EQ(IfString(snapshot.Table().Table[0].Alias), u"eth0");
    EXPECT_EQ(IfString(snapshot.Table().Table[1].Alias), u"wlan0");

    api.throwAtRow = -1;
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().NumEntries, 3u);
    EXPECT_EQ(IfString(snapshot.Table().Table[2].Alias), u"c");
    EXPECT_EQ(api.frees, api.calls);
}

TEST_F(TimerTickTest, PassClearsBusyFlagWhenItEndsThroughAnError) {
    try {
        TSnapshotPass pass(snapshot);
        throw std::runtime_error("sampling failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(snapshot.Busy());
    mm.Fire(Id());
    EXPECT_EQ(wins.posted.size(), 1u);
}

TEST_F(TimerTickTest, FailedOrUnboundTableReadSkipsThePeriod) {
    fake::IpHelp().result = 87;
    mm.Fire(Id());
    EXPECT_TRUE(wins.posted.empty());
    fake::IpHelp().result = 0;

    ipHelper.reset();
    fake::IpHelp().hasGetIfTable2 = false;
    ipHelper = std::make_unique<TIpHelperBinding>();
    mm.Fire(Id());
    EXPECT_TRUE(wins.posted.empty());
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTickTest, TickWithAnotherIdDoesNotRunHandler) {
    wins.Send(timer->Window(), WindowEvent::Tick(Id() + 7));
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(wins.defaultAnswers, 1);
}

TEST_F(TimerTickTest, CloseRequestLeavesTheWindowAndTheTicksGoOn) {
    EXPECT_EQ(wins.Send(timer->Window(), WindowEvent::Of(WindowEventKind::CloseRequest)), 0);
    ASSERT_TRUE(wins.Exists(timer->Window())) << "the default answer would destroy the window";
    wins.Send(timer->Window(), WindowEvent::Tick(Id()));
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTickTest, ReentrantTickIsDropped) {
    int inner = 0;
    timer->SetOnTimer([&](TTickTimer& t) {
        ++inner;
        // The handler lets the message loop run; a tick arriving now is dropped.
        wins.Send(t.Window(), WindowEvent::Tick(t.TimerId()));
        EXPECT_TRUE(t.InHandler());
    });
    wins.Send(timer->Window(), WindowEvent::Tick(Id()));
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(timer->InHandler());
}

TEST_F(TimerTickTest, HandlerErrorIsReportedAndNextTickRuns) {
    static std::u16string reported;
    reported.clear();
    SetErrorHandler([](const std::u16string& m) noexcept { reported = m; });
    int calls = 0;
    timer->SetOnTimer([&](TTickTimer&) {
        if (++calls == 1) throw EError(u"boom");
    });
    wins.Send(timer->Window(), WindowEvent::Tick(Id()));
    EXPECT_EQ(reported, u"boom");
    EXPECT_FALSE(timer->InHandler());
    wins.Send(timer->Window(), WindowEvent::Tick(Id()));
    EXPECT_EQ(calls, 2);
    SetErrorHandler(nullptr);
}

TEST_F(TimerTickTest, QueuedTickOfSwitchedOffTimerDoesNotRunHandler) {
    mm.Fire(Id());
    ASSERT_EQ(wins.posted.size(), 1u);
    timer->SetEnabled(false);
    wins.DispatchPosted();
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTickTest, QueuedTickOfReplacedEventDoesNotRunHandler) {
    mm.Fire(Id());
    timer->SetInterval(1600);  // kills and restarts: a new identifier
    wins.DispatchPosted();
    EXPECT_EQ(ticks, 0);
    mm.Fire(Id());
    wins.DispatchPosted();
    EXPECT_EQ(ticks, 1);
}

// After a resume the event is armed anew: a new event of the same interval whose ticks run the
// handler; a tick of the old one still queued is dropped; a handler that runs meanwhile (in a
// nested message loop) is not taken for finished, and a switched-off timer stays off.
TEST_F(TimerTickTest, RestartArmsANewEventOfTheSameInterval) {
    timer->SetInterval(1600);
    const std::uint32_t old = Id();
    mm.Fire(old);
    timer->Restart();
    ASSERT_NE(Id(), 0u);
    EXPECT_NE(Id(), old);
    EXPECT_EQ(mm.events.count(old), 0u) << "the old event is killed";
    ASSERT_EQ(mm.events.count(Id()), 1u);
    EXPECT_EQ(mm.events[Id()].delay, 1600u);
    EXPECT_EQ(mm.events[Id()].flags, mmt::kPeriodic | mmt::kKillSynchronous);
    wins.DispatchPosted();
    EXPECT_EQ(ticks, 0) << "the old event's queued tick";
    mm.Fire(Id());
    wins.DispatchPosted();
    EXPECT_EQ(ticks, 1);

    int inner = 0;
    timer->SetOnTimer([&](TTickTimer& t) {
        ++inner;
        t.Restart();  // the resume arrives inside the handler's message loop
        EXPECT_TRUE(t.InHandler());
        wins.Send(t.Window(), WindowEvent::Tick(t.TimerId()));  // and is not run inside itself
    });
    wins.Send(timer->Window(), WindowEvent::Tick(Id()));
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(timer->InHandler());

    // No new event to be had: the old one goes on, and the error is the timer's.
    const std::uint32_t running = Id();
    mm.failSetEvent = true;
    try {
        timer->Restart();
        ADD_FAILURE() << "no error raised";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message, u"MyTimer: Not enough timers available");
    }
    mm.failSetEvent = false;
    EXPECT_EQ(Id(), running);
    EXPECT_EQ(mm.events.count(running), 1u);
    mm.Fire(running);
    wins.DispatchPosted();
    EXPECT_EQ(inner, 2) << "its ticks still run the handler";

    timer->SetEnabled(false);
    const int setEvents = mm.setEventCalls;
    timer->Restart();
    EXPECT_EQ(timer->TimerId(), 0u);
    EXPECT_EQ(mm.setEventCalls, setEvents);
}

// Every copy says when it was read and in which counter epoch the read began.
TEST_F(TimerTickTest, CopiesCarryTheirReadTimeAndEpoch) {
    fake::SteadyClock().now = 5000000;
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().ReadTime, 5000000u);
    const std::uint32_t epoch = snapshot.CounterEpoch();
    EXPECT_EQ(snapshot.Table().Epoch, epoch);
    snapshot.StartCounterEpoch();
    fake::IpHelp().duringRead = [] { fake::SteadyClock().now = 6500000; };  // a slow read
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().ReadTime, 6500000u) << "the time the table came back";
    EXPECT_EQ(snapshot.Table().Epoch, epoch + 1);
    fake::IpHelp().duringRead = [this] { snapshot.StartCounterEpoch(); };  // a resume while the table is read
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().Epoch, epoch + 1) << "a read counts to the epoch it began in";
}

TEST_F(TimerTickTest, SnapshotFollowsTableSizes) {
    fake::IpHelp().rows.clear();
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().NumEntries, 0u);
    EXPECT_TRUE(snapshot.Table().Table.empty());

    fake::IpHelp().rows = {fake::MakeRow(1), fake::MakeRow(2), fake::MakeRow(3)};
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().Table.size(), 3u);

    fake::IpHelp().rows = {fake::MakeRow(9, u"only")};
    mm.Fire(Id());
    ASSERT_EQ(snapshot.Table().NumEntries, 1u);
    ASSERT_EQ(snapshot.Table().Table.size(), 1u) << "no row of the older table is left";
    EXPECT_EQ(IfString(snapshot.Table().Table[0].Alias), u"only");
}

// The platform may keep a row, media state unknown, for every interface that ever existed (Wine
// does, one more for each interface that came and went). Such rows are never monitored, and the
// copies must not grow with them.
TEST_F(TimerTickTest, RowsOfUnknownMediaStateAreLeftOutOfTheCopies) {
    auto stale = [](std::uint32_t n) {
        TMibIfRow2 row = fake::MakeRow(n, u"gone");
        row.MediaConnectState = kMediaConnectStateUnknown;
        return row;
    };
    std::vector<TMibIfRow2> rows;
    for (std::uint32_t n = 100; n < 600; ++n) {
        rows.push_back(stale(n));
        if (n == 300) rows.push_back(fake::MakeRow(1, u"eth0"));
    }
    rows.push_back(fake::MakeRow(2, u"wlan0"));
    rows.push_back(stale(700));
    fake::IpHelp().rows = rows;

    // Both copies (the snapshot and the timer thread's, traded at every period) take the table.
    for (int period = 0; period < 3; ++period) {
        mm.Fire(Id());
        ASSERT_EQ(snapshot.Table().NumEntries, 2u) << "period " << period;
        ASSERT_EQ(snapshot.Table().Table.size(), 2u);
        EXPECT_EQ(IfString(snapshot.Table().Table[0].Alias), u"eth0") << "platform order is kept";
        EXPECT_EQ(IfString(snapshot.Table().Table[1].Alias), u"wlan0");
        EXPECT_LE(snapshot.Table().Table.capacity(), 4u) << "the copy grew with rows it does not keep";
    }

    fake::IpHelp().rows = {stale(5), stale(6)};
    mm.Fire(Id());
    EXPECT_EQ(snapshot.Table().NumEntries, 0u);
    EXPECT_TRUE(snapshot.Table().Table.empty()) << "no row of the older table is left";
    EXPECT_EQ(fake::IpHelp().frees, fake::IpHelp().calls);
}

// Wine keeps a row for every interface that ever had a name and, once the name is back, reads the
// interface that has it now through each of them: one interface, ever more rows of known state.
// A row whose alias an earlier counted row has is that interface again (Windows gives every
// interface an alias of its own), and the copies hold the first row of each alias.
TEST_F(TimerTickTest, RowsRepeatingAnEarlierAliasAreLeftOutOfTheCopies) {
    const auto row = [](std::uint32_t n, std::u16string alias, bool known = true) {
        TMibIfRow2 r = fake::MakeRow(n, std::move(alias));
        if (!known) r.MediaConnectState = kMediaConnectStateUnknown;
        return r;
    };
    std::vector<TMibIfRow2> backManyTimes;
    for (std::uint32_t n = 100; n < 600; ++n) {
        backManyTimes.push_back(row(n, n % 2 ? u"vethA0" : u"vethA1"));
        if (n == 300) backManyTimes.push_back(row(1, u"eth0"));
    }
    const std::u16string longest(kIfStringChars - 1, u'x');
    struct TCase {
        const char* name;
        std::vector<TMibIfRow2> rows;
        std::vector<std::uint32_t> kept;  // the copy's rows by number, in order
    };
    const TCase cases[] = {
        {"a pair of names back once, the other pair gone",
         {row(1, u"eth0"), row(5, u"vethA1"), row(6, u"vethA0"), row(7, u"vethB1", false), row(8, u"vethB0", false),
          row(9, u"vethA1"), row(10, u"vethA0")},
         {1, 5, 6}},
        {"a pair back 250 times", backManyTimes, {100, 101, 1}},
        {"the name's first row of unknown state", {row(5, u"vethA0", false), row(9, u"vethA0"), row(13, u"vethA0")}, {9}},
        {"rows without an alias", {row(1, u""), row(2, u""), row(3, u"eth0"), row(4, u"")}, {1, 2, 3, 4}},
        {"aliases that differ in case or length", {row(1, u"eth0"), row(2, u"ETH0"), row(3, u"eth"), row(4, u"eth00")},
         {1, 2, 3, 4}},
        {"aliases that fill the field", {row(1, longest), row(2, longest), row(3, longest + u"y")}, {1}},
    };
    for (const TCase& c : cases) {
        fake::IpHelp().rows = c.rows;
        // Both copies (the snapshot and the timer thread's, traded at every period) take the table.
        for (int period = 0; period < 2; ++period) {
            mm.Fire(Id());
            std::vector<std::uint32_t> kept;
            for (const TMibIfRow2& r : snapshot.Table().Table) kept.push_back(r.InterfaceGuid.Data1 - fake::MakeRow(0).InterfaceGuid.Data1);
            EXPECT_EQ(kept, c.kept) << c.name << ", period " << period;
            EXPECT_EQ(snapshot.Table().NumEntries, c.kept.size()) << c.name;
            EXPECT_LE(snapshot.Table().Table.capacity(), 4u) << c.name << ": the copy grew with rows it does not keep";
        }
    }
    EXPECT_EQ(fake::IpHelp().frees, fake::IpHelp().calls);
}

// A one-way signal between two threads. Waits end by themselves after a long while only so that
// a broken build fails instead of hanging.
class Latch {
public:
    void Set() {
        std::lock_guard<std::mutex> lock(Mutex_);
        Set_ = true;
        Changed_.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(Mutex_);
        return Changed_.wait_for(lock, std::chrono::seconds(10), [this] { return Set_; });
    }
    bool IsSet() {
        std::lock_guard<std::mutex> lock(Mutex_);
        return Set_;
    }

private:
    std::mutex Mutex_;
    std::condition_variable Changed_;
    bool Set_ = false;
};

// Holds the timer thread inside the table read (the system call) until the test lets it go.
struct ReadGate {
    void Hold() {
        entered.Set();
        open.Wait();
        left.Set();
    }
    bool StillHeld() { return entered.IsSet() && !left.IsSet(); }
    Latch entered, open, left;
};

// The timer thread and the sampling pass of the main thread together.
class TimerAndPassTest : public test::NetIntfTest {
protected:
    void SetUp() override {
        NetIntfTest::SetUp();
        ipHelper.reset();
        ipHelper = std::make_unique<TIpHelperBinding>();
        snapshot.Clear();
        timer = std::make_unique<TTickTimer>([this] { return snapshot.TakeTable(*ipHelper); });
        timer->SetOnTimer([](TTickTimer&) {});
        timer->SetEnabled(true);
    }
    void TearDown() override {
        timer->SetEnabled(false);
        timer.reset();
        ipHelper.reset();
        NetIntfTest::TearDown();
    }
    std::unique_ptr<TIpHelperBinding> ipHelper;
    std::unique_ptr<TTickTimer> timer;
};

// Starts one period on a thread of its own that stops inside the table read; the destructor lets
// it go and joins it, also when an assertion ended the test early.
class HeldPeriod {
public:
    explicit HeldPeriod(std::uint32_t id) {
        fake::IpHelp().duringRead = [this] { gate.Hold(); };
        Thread_ = std::thread([this, id] {
            fake::MmTimer().Fire(id);
            done.Set();
        });
    }
    ~HeldPeriod() {
        gate.open.Set();
        Thread_.join();
        fake::IpHelp().duringRead = nullptr;
    }
    HeldPeriod(const HeldPeriod&) = delete;
    HeldPeriod& operator=(const HeldPeriod&) = delete;

    ReadGate gate;
    Latch done;  // the callback has returned

private:
    std::thread Thread_;
};

TEST_F(TimerAndPassTest, PassRunsWhileTheTimerThreadIsInsideTheTableRead) {
    TInterfaceList& list = MakeList();
    fake::IpHelp().rows = {fake::MakeRow(1, u"eth0"), fake::MakeRow(2, u"wlan0")};
    {
        HeldPeriod period(timer->TimerId());
        ASSERT_TRUE(period.gate.entered.Wait());
        list.Sample(false);
        EXPECT_TRUE(period.gate.StillHeld()) << "the pass waited for the timer thread's system call";
        EXPECT_EQ(list.Count(), 1) << "the pass saw the snapshot as it was: no interface yet";
    }
    EXPECT_EQ(fake::Windows().posted.size(), 1u) << "the copy is handed over once the pass is done";
    ASSERT_EQ(snapshot.Table().NumEntries, 2u);
    EXPECT_EQ(IfString(snapshot.Table().Table[1].Alias), u"wlan0");
    EXPECT_TRUE(fake::IpHelp().outstanding.empty());
}

TEST_F(TimerAndPassTest, CopyReadyWhileAPassRunsIsDroppedWithoutWaiting) {
    fake::IpHelp().rows = {fake::MakeRow(1, u"eth0")};
    {
        HeldPeriod period(timer->TimerId());
        ASSERT_TRUE(period.gate.entered.Wait());
        TSnapshotPass pass(snapshot);
        period.gate.open.Set();
        EXPECT_TRUE(period.done.Wait()) << "the timer thread waited for the pass";
    }
    EXPECT_TRUE(fake::Windows().posted.empty()) << "a period that could not hand its copy over posts no tick";
    EXPECT_EQ(snapshot.Table().NumEntries, 0u);
    EXPECT_TRUE(fake::IpHelp().outstanding.empty());

    FireOnTimerThread(timer->TimerId());
    EXPECT_EQ(fake::Windows().posted.size(), 1u);
    EXPECT_EQ(snapshot.Table().NumEntries, 1u);
}

TEST(GuidText, RegistryFormUpperCase) {
    TGuid g{0x0a1b2c3d, 0x4e5f, 0x0607, {0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67}};
    EXPECT_EQ(GuidToString(g), u"{0A1B2C3D-4E5F-0607-89AB-CDEF01234567}");
    EXPECT_EQ(GuidToString(TGuid{}), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(IfStrings, StopAtFirstNulAndCutAtFieldSize) {
    std::array<char16_t, kIfStringChars> f{};
    SetIfString(f, std::u16string(300, u'x'));
    EXPECT_EQ(IfString(f).size(), kIfStringChars - 1);
    f[3] = 0;
    EXPECT_EQ(IfString(f), u"xxx");
}

}  // namespace
}  // namespace pv
