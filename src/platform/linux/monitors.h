#pragma once
// The pointer position as the Linux program knows it: from the panel host's clicks.
#include "platform/types.h"

namespace pv::linuxsys {

// Records where the panel host says the user clicked (the x and y of Activate, ContextMenu, ...).
// GetCursorPos answers this position until the next click; the origin before the first. Any thread.
void NotePointer(TPoint at) noexcept;

}  // namespace pv::linuxsys
