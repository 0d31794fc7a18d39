#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/threads.h"

namespace pv {
namespace {

constexpr auto kGenerousWait = std::chrono::seconds(10);

TEST(LinuxThreads, RunsTheBodyOnAnotherThread) {
    std::promise<std::thread::id> ran;
    auto id = ran.get_future();
    Threads().StartDetached([&ran] { ran.set_value(std::this_thread::get_id()); });
    ASSERT_EQ(id.wait_for(kGenerousWait), std::future_status::ready);
    EXPECT_NE(id.get(), std::this_thread::get_id());
}

// An exception that leaves the body ends its thread, not the process: the bodies after it still run.
TEST(LinuxThreads, AnExceptionLeavingTheBodyEndsOnlyItsThread) {
    const std::function<void()> throwers[] = {
        [] { throw std::runtime_error("the link cannot be opened"); },
        [] { throw 42; },
        std::function<void()>{},  // no body at all
    };
    for (const auto& thrower : throwers) {
        std::promise<void> started;
        auto thrown = started.get_future();
        Threads().StartDetached([&started, thrower] {
            started.set_value();
            if (thrower) thrower();
        });
        ASSERT_EQ(thrown.wait_for(kGenerousWait), std::future_status::ready);
    }
    Threads().StartDetached(std::function<void()>{});
    std::promise<void> later;
    auto ranLater = later.get_future();
    Threads().StartDetached([&later] { later.set_value(); });
    EXPECT_EQ(ranLater.wait_for(kGenerousWait), std::future_status::ready);
}

}  // namespace
}  // namespace pv
