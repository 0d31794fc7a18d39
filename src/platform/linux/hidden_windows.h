#pragma once
// The program's hidden windows on Linux: there is no window system behind them, only a number
// with an event handler on the main thread (whose GLib main context delivers their timers and
// posted ticks). The other Linux services deliver the system's news to them through here.
#include <cstddef>

#include "platform/types.h"
#include "platform/windowing.h"

namespace pv::linuxsys {

// Hands the event to the window's handler on the calling (main) thread; false when the window
// does not exist (any more) or its handler left the event. An exception from the handler is
// reported (ReportException) and counts as handled.
bool DeliverWindowEvent(WindowHandle window, const WindowEvent& event);

// Hands the event to every live window of a kind, in the order they were made.
void BroadcastWindowEvent(HiddenWindowKind kind, const WindowEvent& event);

// How many hidden windows exist.
std::size_t HiddenWindowCount();

}  // namespace pv::linuxsys
