#pragma once
// Hidden windows whose messages go to a handler. Most are real top-level windows that are never
// shown (so they also receive broadcasts such as "TaskbarCreated"): the tray icons' and the
// application's owner window. A window that only receives what is posted to it (the timer's) may
// be message-only, which is cheaper to make.
#include <windows.h>

#include <functional>

namespace pv::win32 {

// A window's message handler, as a window procedure. Runs on the main thread.
using MessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Creates one of a window class of its own name (registered on first use, with the icon if one is
// given), with the title as its text. The handler is attached after creation, so the creation
// messages get the default answers; exceptions leaving it are reported. nullptr when the window
// cannot be created.
HWND CreateHandlerWindow(const wchar_t* className, MessageHandler handler, const wchar_t* title = L"",
                         HICON classIcon = nullptr);
// The same as a message-only window: no broadcasts reach it.
HWND CreateMessageOnlyWindow(const wchar_t* className, MessageHandler handler);
// Detaches the handler first (the destruction messages no longer reach it), then destroys the window.
void DestroyHandlerWindow(HWND window) noexcept;

}  // namespace pv::win32
