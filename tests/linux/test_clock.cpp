/*
 * Checks that the platform clock's microsecond reading grows across a real sleep and never goes
 * down between back-to-back reads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace pv {
namespace {

TEST(LinuxClock, AdvancesByAtLeastTheTimeSlept) {
    IClock& clock = Clock();
    const std::uint64_t before = clock.NowMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t after = clock.NowMicroseconds();
    // 20 ms slept is 20000 microseconds; sleep_for may sleep longer but never shorter, so only a
    // lower bound is checked.
    EXPECT_GE(after - before, 20000u);
}

TEST(LinuxClock, NeverGoesBackBetweenReads) {
    IClock& clock = Clock();
    std::uint64_t last = clock.NowMicroseconds();
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t now = clock.NowMicroseconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

}  // namespace
}  // namespace pv
