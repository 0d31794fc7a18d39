// The session's events: Unix signals, the session bus closing, and logind (a fake one on a bus of
// the test's own, standing in for the system bus) for shutdown, sleep and resume.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/bus_daemon.h"
#include "linux/bus_test_support.h"
#include "linux/fake_logind.h"
#include "linuxapp/session_events.h"

namespace pv::linuxapp {
namespace {

using sni::test::RunFor;
using sni::test::RunUntil;
using test::TBusDaemon;
using test::TFakeLogind;
using test::TSystemBusAddress;

constexpr char kNoSystemBus[] = "unix:path=/nonexistent/pulsivo-test-system-bus";

// Records what the session events said, in order.
class SessionEventsTest : public testing::Test {
protected:
    TSessionHandlers Handlers() {
        return {[this](TEndReason reason) { Seen_.push_back(std::string("end: ") + EndReasonName(reason)); },
                [this] {
                    Seen_.push_back("suspending");
                    if (Logind_ != nullptr && !Logind_->InhibitCalls().empty()) {
                        LockOpenWhileSuspending_ = !Logind_->LockClosed(Logind_->InhibitCalls().size() - 1);
                    }
                },
                [this] { Seen_.push_back("resumed"); }};
    }
    TReport Report() {
        return [this](const std::string& line) { Reports_.push_back(line); };
    }
    bool Saw(std::size_t count) {
        return RunUntil([&] { return Seen_.size() >= count; });
    }

    std::vector<std::string> Seen_;
    std::vector<std::string> Reports_;
    TFakeLogind* Logind_ = nullptr;
    std::optional<bool> LockOpenWhileSuspending_;
};

TEST_F(SessionEventsTest, UnixSignalsEndTheProgramFromTheMainContext) {
    TSystemBusAddress noSystemBus(kNoSystemBus);
    TSessionEvents events(nullptr, Handlers(), Report());
    const struct {
        int Signal;
        const char* Event;
    } cases[] = {{SIGTERM, "end: SIGTERM"}, {SIGINT, "end: SIGINT"}, {SIGHUP, "end: SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Event);
        Seen_.clear();
        ASSERT_EQ(raise(c.Signal), 0);
        EXPECT_TRUE(Seen_.empty());  // the handler waits for the main context
        ASSERT_TRUE(Saw(1));
        EXPECT_EQ(Seen_, std::vector<std::string>{c.Event});
    }
    // A second signal during the end is heard again, not left to the default action.
    Seen_.clear();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(Saw(1));
}

TEST_F(SessionEventsTest, WithoutASystemBusTheRestWorksAndOneLineSaysSo) {
    TSystemBusAddress noSystemBus(kNoSystemBus);
    TSessionEvents events(nullptr, Handlers(), Report());
    RunFor(100);
    ASSERT_EQ(Reports_.size(), 1u);
    EXPECT_EQ(Reports_[0].rfind("pulsivo: no system bus", 0), 0u) << Reports_[0];
    EXPECT_FALSE(events.SleepLockHeld());
    ASSERT_EQ(raise(SIGHUP), 0);
    ASSERT_TRUE(Saw(1));
    EXPECT_EQ(Reports_.size(), 1u);
}

TEST_F(SessionEventsTest, WithoutLogindTheRestWorksAndOneLineSaysSo) {
    TBusDaemon systemBus;
    TSystemBusAddress address(systemBus.Address());
    TSessionEvents events(nullptr, Handlers(), Report());
    ASSERT_TRUE(RunUntil([&] { return !Reports_.empty(); }));
    RunFor(100);
    EXPECT_EQ(Reports_, std::vector<std::string>{"pulsivo: logind is not on the system bus; sleep and shutdown are not followed"});
    ASSERT_EQ(raise(SIGINT), 0);
    ASSERT_TRUE(Saw(1));
    EXPECT_EQ(Seen_, std::vector<std::string>{"end: SIGINT"});
}

TEST_F(SessionEventsTest, TheSessionBusGoingAwayEndsTheProgram) {
    TSystemBusAddress noSystemBus(kNoSystemBus);
    TBusDaemon sessionBus;
    glib::TConnection connection = sessionBus.Connect();
    ASSERT_TRUE(connection);
    g_dbus_connection_set_exit_on_close(connection.get(), TRUE);  // as g_bus_get makes it
    TSessionEvents events(connection.get(), Handlers(), Report());
    RunFor(50);
    EXPECT_TRUE(Seen_.empty());
    sessionBus.Stop();
    ASSERT_TRUE(Saw(1));  // and this process is still here: the exit on close was switched off
    EXPECT_EQ(Seen_, std::vector<std::string>{"end: session bus closed"});
}

// A fake logind on a stand-in system bus, and the session events listening to it.
class LogindTest : public SessionEventsTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(SystemBus_.Address().empty());
        ASSERT_TRUE(Fake_->OwnsName());
        Logind_ = Fake_.get();
        Session_.emplace(nullptr, Handlers(), Report());
        ASSERT_TRUE(RunUntil([&] { return Session_->SleepLockHeld(); }));
    }
    void TearDown() override {
        Session_.reset();
        Logind_ = nullptr;
    }
    bool LockClosed(std::size_t call) {
        return RunUntil([&] { return Fake_->LockClosed(call); }, 2000);
    }

    TBusDaemon SystemBus_;
    TSystemBusAddress Address_{SystemBus_.Address()};
    std::unique_ptr<TFakeLogind> Fake_ = std::make_unique<TFakeLogind>(SystemBus_);
    std::optional<TSessionEvents> Session_;
};

TEST_F(LogindTest, TheSleepLockIsADelayLockForSleep) {
    ASSERT_EQ(Fake_->InhibitCalls().size(), 1u);
    const TFakeLogind::TInhibitCall& call = Fake_->InhibitCalls()[0];
    EXPECT_EQ(call.What, "sleep");
    EXPECT_EQ(call.Who, "Pulsivo");
    EXPECT_FALSE(call.Why.empty());
    EXPECT_EQ(call.Mode, "delay");
    EXPECT_FALSE(Fake_->LockClosed(0));
    EXPECT_TRUE(Reports_.empty());
}

TEST_F(LogindTest, SleepIsAnsweredThenTheLockGoesAndComesBackAtResume) {
    Fake_->PrepareForSleep(true);
    ASSERT_TRUE(Saw(1));
    EXPECT_EQ(Seen_, std::vector<std::string>{"suspending"});
    EXPECT_EQ(LockOpenWhileSuspending_, true);  // held while the program prepared
    EXPECT_TRUE(LockClosed(0));                  // and let go after
    EXPECT_FALSE(Session_->SleepLockHeld());

    Fake_->PrepareForSleep(false);
    ASSERT_TRUE(Saw(2));
    EXPECT_EQ(Seen_, (std::vector<std::string>{"suspending", "resumed"}));
    ASSERT_TRUE(RunUntil([&] { return Session_->SleepLockHeld(); }));
    ASSERT_EQ(Fake_->InhibitCalls().size(), 2u);
    EXPECT_FALSE(Fake_->LockClosed(1));

    // The next sleep lets the new lock go.
    Fake_->PrepareForSleep(true);
    ASSERT_TRUE(Saw(3));
    EXPECT_TRUE(LockClosed(1));
}

TEST_F(LogindTest, ALockThatComesDuringSleepIsNotKept) {
    Fake_->HoldAnswers(true);
    Fake_->PrepareForSleep(true);
    Fake_->PrepareForSleep(false);
    ASSERT_TRUE(Saw(2));  // resumed: a new lock is asked for, and logind is slow to give it
    Fake_->PrepareForSleep(true);
    ASSERT_TRUE(Saw(3));
    ASSERT_TRUE(RunUntil([&] { return Fake_->HeldCount() == 1; }));
    Fake_->AnswerHeld();  // the lock arrives while the system goes to sleep
    ASSERT_EQ(Fake_->InhibitCalls().size(), 2u);
    EXPECT_TRUE(LockClosed(1));
    EXPECT_FALSE(Session_->SleepLockHeld());
    // The next resume takes one again.
    Fake_->HoldAnswers(false);
    Fake_->PrepareForSleep(false);
    ASSERT_TRUE(RunUntil([&] { return Session_->SleepLockHeld(); }));
    EXPECT_EQ(Fake_->InhibitCalls().size(), 3u);
}

TEST_F(LogindTest, ARestartedLogindGetsANewLock) {
    Fake_.reset();  // logind goes away: its lock means nothing any more
    Logind_ = nullptr;
    ASSERT_TRUE(RunUntil([&] { return !Session_->SleepLockHeld(); }));
    Fake_ = std::make_unique<TFakeLogind>(SystemBus_);
    Logind_ = Fake_.get();
    ASSERT_TRUE(Fake_->OwnsName());
    ASSERT_TRUE(RunUntil([&] { return Fake_->InhibitCalls().size() == 1 && Session_->SleepLockHeld(); }));
    EXPECT_TRUE(Reports_.empty());  // logind was there at the start: nothing to say
    Fake_->PrepareForShutdown(true);
    ASSERT_TRUE(Saw(1));
    EXPECT_EQ(Seen_, std::vector<std::string>{"end: system shutdown"});
}

TEST_F(LogindTest, ShutdownEndsTheProgram) {
    Fake_->PrepareForShutdown(false);  // a cancelled shutdown ends nothing
    Fake_->PrepareForShutdown(true);
    ASSERT_TRUE(Saw(1));
    RunFor(100);
    EXPECT_EQ(Seen_, std::vector<std::string>{"end: system shutdown"});
}

TEST_F(LogindTest, SignalsFromAnotherConnectionAreIgnored) {
    glib::TConnection spoofer = SystemBus_.Connect();
    ASSERT_TRUE(spoofer);
    test::EmitManagerSignal(spoofer.get(), "PrepareForShutdown", true);
    test::EmitManagerSignal(spoofer.get(), "PrepareForSleep", true);
    test::EmitManagerSignal(spoofer.get(), "PrepareForSleep", false);
    RunFor(300);
    EXPECT_TRUE(Seen_.empty());
    EXPECT_TRUE(Session_->SleepLockHeld());
    EXPECT_FALSE(Fake_->LockClosed(0));
    // The real logind is still heard.
    Fake_->PrepareForSleep(true);
    ASSERT_TRUE(Saw(1));
    EXPECT_EQ(Seen_, std::vector<std::string>{"suspending"});
}

TEST_F(LogindTest, SignalsWithWrongArgumentsAreIgnored) {
    Fake_->Send("PrepareForSleep", g_variant_new("(s)", "yes"));
    Fake_->Send("PrepareForSleep", g_variant_new("(bb)", TRUE, TRUE));
    Fake_->Send("PrepareForShutdown", g_variant_new("()"));
    RunFor(200);
    EXPECT_TRUE(Seen_.empty());
}

TEST_F(LogindTest, TheLockIsLetGoWhenTheEventsEnd) {
    Session_.reset();
    EXPECT_TRUE(LockClosed(0));
}

}  // namespace
}  // namespace pv::linuxapp
