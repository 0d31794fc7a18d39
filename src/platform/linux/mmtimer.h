#pragma once
// The schedule of the Linux timer's periodic events (shared with its tests).
#include <cstdint>

namespace pv::linuxsys {

// The deadline after one that has just been served, all in CLOCK_MONOTONIC nanoseconds: the next
// point of the event's grid (first deadline + n periods) that lies after now. Deadlines that passed
// while a callback ran or the thread woke late are dropped, not made up for with callbacks back to
// back; the grid itself never drifts.
std::int64_t NextDeadline(std::int64_t deadline, std::int64_t period, std::int64_t now) noexcept;

}  // namespace pv::linuxsys
