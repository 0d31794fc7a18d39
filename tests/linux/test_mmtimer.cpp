#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux/mmtimer.h"
#include "platform/mmtimer.h"

namespace pv {
namespace {

constexpr auto kGenerousWait = std::chrono::seconds(10);
constexpr std::uint32_t kPeriodMs = 2;
constexpr std::uint32_t kFlags = mmt::kPeriodic | mmt::kKillSynchronous;

// What a test's callback sees and does; handed to the timer as the user value.
struct TProbe {
    std::mutex Mutex;
    std::condition_variable Changed;
    int Calls = 0;
    std::uint32_t LastId = 0;
    bool KillFromCallback = false;
    // A callback that finds Hold set waits until it is cleared.
    bool Hold = false;
    bool Inside = false;

    bool WaitFor(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_for(lock, kGenerousWait, condition);
    }
    int CallCount() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Calls;
    }
    std::uintptr_t User() { return reinterpret_cast<std::uintptr_t>(this); }
};

void Count(std::uint32_t id, std::uintptr_t user) noexcept {
    auto& probe = *reinterpret_cast<TProbe*>(user);
    bool kill = false;
    {
        std::unique_lock<std::mutex> lock(probe.Mutex);
        ++probe.Calls;
        probe.LastId = id;
        probe.Inside = true;
        probe.Changed.notify_all();
        probe.Changed.wait(lock, [&] { return !probe.Hold; });
        kill = probe.KillFromCallback;
    }
    if (kill) MultimediaTimer().KillEvent(id);
    std::lock_guard<std::mutex> lock(probe.Mutex);
    probe.Inside = false;
    probe.Changed.notify_all();
}

// A few periods of the event's own: long enough for callbacks that should not come to come.
void SleepSomePeriods() { std::this_thread::sleep_for(std::chrono::milliseconds(20 * kPeriodMs)); }

TEST(LinuxMultimediaTimer, DeviceCapsFromOneMillisecond) {
    std::uint32_t periodMin = 0;
    std::uint32_t periodMax = 0;
    ASSERT_TRUE(MultimediaTimer().GetDevCaps(periodMin, periodMax));
    EXPECT_EQ(periodMin, 1u);
    EXPECT_GE(periodMax, 60000u);  // a minute, the longest the program asks for
    EXPECT_LE(periodMax, 1000000u);
}

TEST(LinuxMultimediaTimer, RefusesEventsItCannotServe) {
    TProbe probe;
    std::uint32_t periodMin = 0;
    std::uint32_t periodMax = 0;
    ASSERT_TRUE(MultimediaTimer().GetDevCaps(periodMin, periodMax));
    EXPECT_EQ(MultimediaTimer().SetEvent(kPeriodMs, kPeriodMs, nullptr, probe.User(), kFlags), 0u);
    EXPECT_EQ(MultimediaTimer().SetEvent(0, 0, Count, probe.User(), kFlags), 0u);
    EXPECT_EQ(MultimediaTimer().SetEvent(periodMax + 1, 0, Count, probe.User(), kFlags), 0u);
    MultimediaTimer().KillEvent(0);       // no such event: nothing happens
    MultimediaTimer().KillEvent(999999);  // nor here
    SleepSomePeriods();
    EXPECT_EQ(probe.CallCount(), 0);
}

TEST(LinuxMultimediaTimer, PeriodicEventTicksUntilKilled) {
    TProbe probe;
    const std::uint32_t id = MultimediaTimer().SetEvent(kPeriodMs, kPeriodMs, Count, probe.User(), kFlags);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(probe.WaitFor([&] { return probe.Calls >= 3; }));
    MultimediaTimer().KillEvent(id);
    const int atKill = probe.CallCount();
    SleepSomePeriods();
    EXPECT_EQ(probe.CallCount(), atKill);
    std::lock_guard<std::mutex> lock(probe.Mutex);
    EXPECT_EQ(probe.LastId, id);
}

TEST(LinuxMultimediaTimer, OneShotEventRunsOnce) {
    TProbe probe;
    const std::uint32_t id = MultimediaTimer().SetEvent(kPeriodMs, kPeriodMs, Count, probe.User(), mmt::kKillSynchronous);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(probe.WaitFor([&] { return probe.Calls >= 1 && !probe.Inside; }));
    SleepSomePeriods();
    EXPECT_EQ(probe.CallCount(), 1);
    MultimediaTimer().KillEvent(id);  // an event that has ended: nothing to wait for
}

// KillEvent returns only once the running callback has returned, and none runs after it.
TEST(LinuxMultimediaTimer, KillWaitsForTheRunningCallback) {
    TProbe probe;
    probe.Hold = true;
    const std::uint32_t id = MultimediaTimer().SetEvent(kPeriodMs, kPeriodMs, Count, probe.User(), kFlags);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(probe.WaitFor([&] { return probe.Inside; }));

    std::atomic<bool> killed{false};
    std::atomic<bool> insideAtReturn{true};
    std::thread killer([&] {
        MultimediaTimer().KillEvent(id);
        std::lock_guard<std::mutex> lock(probe.Mutex);
        insideAtReturn = probe.Inside;
        killed = true;
    });
    SleepSomePeriods();
    EXPECT_FALSE(killed) << "KillEvent returned while a callback of the event was running";
    {
        std::lock_guard<std::mutex> lock(probe.Mutex);
        probe.Hold = false;
        probe.Changed.notify_all();
    }
    killer.join();
    EXPECT_TRUE(killed);
    EXPECT_FALSE(insideAtReturn);
    const int atKill = probe.CallCount();
    SleepSomePeriods();
    EXPECT_EQ(probe.CallCount(), atKill);
}

// A callback that kills its own event neither waits for itself nor runs again.
TEST(LinuxMultimediaTimer, KillFromTheCallbackStopsTheEvent) {
    TProbe probe;
    probe.KillFromCallback = true;
    const std::uint32_t id = MultimediaTimer().SetEvent(kPeriodMs, kPeriodMs, Count, probe.User(), kFlags);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(probe.WaitFor([&] { return probe.Calls >= 1 && !probe.Inside; }));
    SleepSomePeriods();
    EXPECT_EQ(probe.CallCount(), 1);
    MultimediaTimer().KillEvent(id);  // killed already: returns at once
}

// Events are independent: killing one leaves the others ticking; ids differ.
TEST(LinuxMultimediaTimer, SeveralEventsAtOnce) {
    TProbe first;
    TProbe second;
    const std::uint32_t a = MultimediaTimer().SetEvent(kPeriodMs, kPeriodMs, Count, first.User(), kFlags);
    const std::uint32_t b = MultimediaTimer().SetEvent(kPeriodMs + 1, kPeriodMs, Count, second.User(), kFlags);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(first.WaitFor([&] { return first.Calls >= 2; }));
    EXPECT_TRUE(second.WaitFor([&] { return second.Calls >= 2; }));
    MultimediaTimer().KillEvent(a);
    const int firstAtKill = first.CallCount();
    const int secondAtKill = second.CallCount();
    EXPECT_TRUE(second.WaitFor([&] { return second.Calls >= secondAtKill + 3; }));
    EXPECT_EQ(first.CallCount(), firstAtKill);
    MultimediaTimer().KillEvent(b);
    std::lock_guard<std::mutex> lock(second.Mutex);
    EXPECT_EQ(second.LastId, b);
}

// Deadlines stay on the grid of the first one; a late wake-up drops the periods it missed.
TEST(LinuxMultimediaTimer, NextDeadlineKeepsTheGrid) {
    constexpr std::int64_t kPeriod = 1000;
    struct Case {
        std::int64_t Deadline;
        std::int64_t Now;
        std::int64_t Next;
    };
    const Case cases[] = {
        {5000, 5000, 6000},  // on time
        {5000, 5300, 6000},  // a little late, or a long callback: still the next grid point
        {5000, 5999, 6000},
        {5000, 6000, 7000},  // the next point is now: it has passed, take the one after
        {5000, 6001, 7000},
        {5000, 9500, 10000},  // woke four periods late: the missed ones are dropped, not run at once
        {5000, 4000, 6000},   // a clock read before the deadline changes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linuxsys::NextDeadline(c.Deadline, kPeriod, c.Now), c.Next) << c.Deadline << " " << c.Now;
    }
}

}  // namespace
}  // namespace pv
