// Hidden windows on Linux: their timers and posted ticks arrive on the main context, from any
// thread, and never reach a window that is gone.
#include <gtest/gtest.h>

#include <glib.h>

#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/linux/hidden_windows.h"
#include "platform/windowing.h"
#include "linux/bus_test_support.h"

namespace pv::linuxsys {
namespace {

using sni::test::RunFor;
using sni::test::RunUntil;

// Tests hidden windows made through Windowing(): ticks posted from another thread, timers,
// destruction and error reporting. Events are delivered only while the GLib main context runs,
// which happens in RunUntil or RunFor. Recorder's window handler records the TimerId of each Tick
// event and returns false for any other kind, and the tests inspect Ticks after running the loop.
// The last test installs an error handler that appends to the static list Reported, so that a
// throw inside a handler can be seen, and removes the handler at the end.
struct Recorder {
    std::vector<std::uintptr_t> Ticks;
    WindowHandle Make() {
        return Windowing().CreateHiddenWindow(HiddenWindowKind::Utility, [this](const WindowEvent& e) {
            if (e.Kind != WindowEventKind::Tick) return false;
            Ticks.push_back(e.TimerId);
            return true;
        });
    }
};

TEST(HiddenWindows, TicksPostedFromAnotherThreadArriveInOrderOnTheMainContext) {
    Recorder r;
    const WindowHandle w = r.Make();
    ASSERT_NE(w, 0u);
    // Posting happens from a thread other than the main one; the thread is joined before the loop
    // runs, so all 50 ticks are queued first.
    std::thread poster([w] {
        for (std::uintptr_t id = 1; id <= 50; ++id) EXPECT_TRUE(Windowing().PostTick(w, id));
    });
    poster.join();
    EXPECT_TRUE(r.Ticks.empty()) << "nothing runs before the main context does";
    ASSERT_TRUE(RunUntil([&] { return r.Ticks.size() == 50; }));
    // Ticks must arrive in the order they were posted, 1 through 50.
    for (std::uintptr_t id = 1; id <= 50; ++id) EXPECT_EQ(r.Ticks[id - 1], id);
    Windowing().DestroyHiddenWindow(w);
}

TEST(HiddenWindows, NothingReachesAWindowThatIsGone) {
    Recorder r;
    const WindowHandle w = r.Make();
    ASSERT_TRUE(Windowing().PostTick(w, 7));
    ASSERT_TRUE(Windowing().StartTimer(w, 8, 5));
    Windowing().DestroyHiddenWindow(w);
    // Both the posted tick and the started timer are pending when the window is destroyed, and
    // running the loop afterwards must deliver neither.
    RunFor(60);
    EXPECT_TRUE(r.Ticks.empty());
    EXPECT_FALSE(Windowing().StartTimer(w, 8, 5));
    EXPECT_FALSE(DeliverWindowEvent(w, WindowEvent::Tick(1)));
    Windowing().StopTimer(w, 8);  // of a window that is gone: nothing
}

TEST(HiddenWindows, ATimerTicksUntilStoppedAndStartingItAgainKeepsOneTimer) {
    Recorder r;
    const WindowHandle w = r.Make();
    ASSERT_TRUE(Windowing().StartTimer(w, 3, 5));
    ASSERT_TRUE(Windowing().StartTimer(w, 3, 5));  // the same timer, restarted
    ASSERT_TRUE(RunUntil([&] { return r.Ticks.size() >= 4; }));
    Windowing().StopTimer(w, 3);
    const std::size_t seen = r.Ticks.size();
    RunFor(50);
    EXPECT_EQ(r.Ticks.size(), seen) << "no tick after the stop";
    // Every recorded id is 3, the id of the one timer.
    for (const std::uintptr_t id : r.Ticks) EXPECT_EQ(id, 3u);
    Windowing().DestroyHiddenWindow(w);
}

std::vector<std::u16string>& Reported() {
    static std::vector<std::u16string> reported;
    return reported;
}

TEST(HiddenWindows, AHandlerMayDestroyItsOwnWindowAndAThrowIsReported) {
    std::vector<std::u16string>& reported = Reported();
    reported.clear();
    SetErrorHandler([](const std::u16string& message) noexcept { Reported().push_back(message); });
    int calls = 0;
    WindowHandle w = 0;
    // The handler captures w by reference, so it sees the handle once CreateHiddenWindow has
    // returned and the assignment is done.
    w = Windowing().CreateHiddenWindow(HiddenWindowKind::TrayIcon, [&](const WindowEvent& e) {
        ++calls;
        // Timer 1 destroys its own window from inside its handler.
        if (e.TimerId == 1) Windowing().DestroyHiddenWindow(w);
        if (e.TimerId == 2) throw EError(u"tick failed");
        return true;
    });
    const WindowHandle other = Windowing().CreateHiddenWindow(HiddenWindowKind::TrayIcon, [&](const WindowEvent& e) {
        ++calls;
        if (e.TimerId == 2) throw EError(u"tick failed");
        return true;
    });
    ASSERT_TRUE(Windowing().StartTimer(w, 1, 1));
    // The direct delivery of tick 2 to other throws, yet DeliverWindowEvent still returns true,
    // and the message goes to the error handler rather than to the caller.
    EXPECT_TRUE(DeliverWindowEvent(other, WindowEvent::Tick(2)));
    EXPECT_EQ(reported, std::vector<std::u16string>{u"tick failed"});
    // calls reaches 2: one from the throw above and one from w's first timer tick, after which w
    // is gone.
    ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
    RunFor(30);
    EXPECT_EQ(calls, 2) << "the destroyed window's timer went with it";
    const std::size_t before = HiddenWindowCount();
    BroadcastWindowEvent(HiddenWindowKind::TrayIcon, WindowEvent::Of(WindowEventKind::TaskbarCreated));
    // The broadcast is delivered during the call itself and reaches only other, since w was
    // destroyed.
    EXPECT_EQ(calls, 3) << "only the live window of the kind";
    Windowing().DestroyHiddenWindow(other);
    EXPECT_EQ(HiddenWindowCount(), before - 1);
    // Removing the handler keeps the static list from collecting errors from later tests.
    SetErrorHandler(nullptr);
}

}  // namespace
}  // namespace pv::linuxsys
