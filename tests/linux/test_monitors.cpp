#include <gtest/gtest.h>

#include <climits>

#include "platform/linux/monitors.h"
#include "platform/monitors.h"

namespace pv {
namespace {

// The pointer is where the panel host last said a click was; every coordinate survives intact.
TEST(LinuxMonitors, PointerIsTheLastNotedClick) {
    const TPoint clicks[] = {{0, 0}, {1919, 1079}, {-1280, 200}, {300, -40}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-1, -1}};
    for (const TPoint click : clicks) {
        linuxsys::NotePointer(click);
        TPoint at{12345, 12345};
        ASSERT_TRUE(Monitors().GetCursorPos(at));
        EXPECT_EQ(at, click) << click.X << "," << click.Y;
    }
}

// No monitor layout: the settings window is left to the window manager, pictures at the base DPI.
TEST(LinuxMonitors, NoMonitorIsKnown) {
    IMonitors& monitors = Monitors();
    EXPECT_EQ(monitors.MonitorFromPoint({100, 100}), 0u);
    EXPECT_EQ(monitors.MonitorFromWindow(42), 0u);
    TMonitorInfo info{{1, 2, 3, 4}, {5, 6, 7, 8}};
    EXPECT_FALSE(monitors.MonitorInfo(0, info));
    EXPECT_FALSE(monitors.MonitorInfo(1, info));
    EXPECT_EQ(monitors.MonitorDpi(0), 96u);
}

}  // namespace
}  // namespace pv
