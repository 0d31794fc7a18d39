#pragma once
// The running system's links by name and key, read from the kernel's table when asked.
#include <memory>

#include "platform/linux/connectivity_follower.h"

namespace pv::linuxnet {

// A reader of the system's interface table of its own (the main thread's; the timer's thread has
// the interface-table service's), giving each link's index, name and key.
std::unique_ptr<ILinkNames> SystemLinkNames();

}  // namespace pv::linuxnet
