#pragma once
// The messages of the program's hidden windows, decoded into the events the units handle
// (platform/windowing.h), and the answers the handled events give back to the system.
#include <windows.h>

#include <optional>

#include "platform/windowing.h"

namespace pv::win32 {

// A tray icon's callback: lParam (default protocol, no version set) is the mouse message or the
// balloon notification.
TrayAction DecodeTrayAction(LPARAM lParam);
// The event a message is, or nothing for a message the units leave to the system. taskbarCreated
// is the registered number of the taskbar's re-creation broadcast (0: none).
std::optional<WindowEvent> DecodeWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, UINT taskbarCreated);
// The system's answer for an event the handler handled.
LRESULT AnswerOf(const WindowEvent& event);

}  // namespace pv::win32
