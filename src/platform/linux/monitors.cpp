// The Linux program has no pointer or monitor layout of its own: under Wayland a client may neither
// read the pointer nor place its windows, and the panel host is what knows where a click was.
//
// - GetCursorPos answers the last click position the panel host reported (NotePointer) and always
//   succeeds, so that whatever opens at a click (the interface menu) still opens.
// - No monitor is known (0 for every point and window, MonitorInfo false): the settings window is
//   then neither centred nor pulled into a work area by the program; the window manager places it,
//   as Linux desktops expect.
// - The DPI of the unknown monitor is the base 96: the GTK window scales itself, and the panel
//   picks among the item's several picture sizes.
#include "platform/linux/monitors.h"

#include <atomic>
#include <cstdint>

#include "platform/monitors.h"

namespace pv {
namespace linuxsys {
namespace {

constexpr std::uint32_t kBaseDpi = 96;

// Both coordinates in one word, so that a reader never sees x of one click and y of another.
std::atomic<std::uint64_t> LastPointer{0};

std::uint64_t Pack(TPoint at) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(at.X)) << 32 |
           static_cast<std::uint32_t>(at.Y);
}

TPoint Unpack(std::uint64_t packed) {
    return {static_cast<int>(static_cast<std::uint32_t>(packed >> 32)),
            static_cast<int>(static_cast<std::uint32_t>(packed))};
}

class LinuxMonitors : public IMonitors {
public:
    bool GetCursorPos(TPoint& pos) override {
        pos = Unpack(LastPointer.load(std::memory_order_relaxed));
        return true;
    }
    MonitorHandle MonitorFromPoint(TPoint) override { return 0; }
    MonitorHandle MonitorFromWindow(WindowHandle) override { return 0; }
    bool MonitorInfo(MonitorHandle, TMonitorInfo&) override { return false; }
    std::uint32_t MonitorDpi(MonitorHandle) override { return kBaseDpi; }
};

}  // namespace

void NotePointer(TPoint at) noexcept { LastPointer.store(Pack(at), std::memory_order_relaxed); }

}  // namespace linuxsys

template <> IMonitors& DefaultService<IMonitors>() {
    static linuxsys::LinuxMonitors s;
    return s;
}

}  // namespace pv
