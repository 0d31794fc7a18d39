#pragma once
// Hidden top-level windows whose messages go to a handler: real windows that are never shown (so
// they also receive broadcasts such as "TaskbarCreated"), not message-only ones. The tray icons',
// the timer's and the application's owner window are all of this kind.
#include <windows.h>

#include "platform/windowing.h"

namespace pv::win32 {

// Creates one of a window class of its own name (registered on first use, with the icon if one is
// given), with the title as its text. The handler is attached after creation, so the creation
// messages get the default answers; exceptions leaving it are reported. nullptr when the window
// cannot be created.
HWND CreateHandlerWindow(const wchar_t* className, MessageHandler handler, const wchar_t* title = L"",
                         HICON classIcon = nullptr);
// Detaches the handler first (the destruction messages no longer reach it), then destroys the window.
void DestroyHandlerWindow(HWND window) noexcept;

}  // namespace pv::win32
