#include <gtest/gtest.h>

#include <sched.h>
#include <sys/utsname.h>

#include "platform/linux/system_info.h"
#include "platform/system_info.h"

namespace pv {
namespace {

TEST(LinuxSystemInfo, KernelMajorVersionFromReleaseText) {
    struct Case {
        const char* Release;
        std::uint32_t Major;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6},
        {"5.15.0-91-generic", 5},
        {"10.0", 10},
        {"4", 4},
        {"", 0},
        {"-1.2", 0},
        {"v6.1", 0},
        {"4294967295.1", 4294967295u},
        {"4294967296.1", 0},  // does not fit
        {"99999999999999999999999.1", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::KernelMajorVersion(c.Release), c.Major) << c.Release;
}

TEST(LinuxSystemInfo, ReadsTheRunningKernelAndIsSupported) {
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    const std::uint32_t major = SystemInfo().OsMajorVersion();
    EXPECT_GE(major, 3u) << name.release;  // every kernel with rtnetlink's 64-bit counters
    EXPECT_EQ(major, linuxsys::KernelMajorVersion(name.release));
    EXPECT_TRUE(SystemInfo().Supported());
}

// The processors the process may use, not those the machine has: a thread held to one CPU sees one.
TEST(LinuxSystemInfo, CountsOnlyTheProcessorsThisProcessMayUse) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::uint32_t held = SystemInfo().NumberOfProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(SystemInfo().NumberOfProcessors(), static_cast<std::uint32_t>(CPU_COUNT(&saved)));
}

}  // namespace
}  // namespace pv
