#pragma once
// Hidden utility windows owned by the main thread, and messages to windows.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

// A window's message handler: message, wParam, lParam -> result. Runs on the main thread.
// Exceptions that leave it are caught by the backend and reported (ReportException).
using MessageHandler = std::function<std::intptr_t(std::uint32_t, std::uintptr_t, std::intptr_t)>;

class IWindowing {
public:
    virtual ~IWindowing() = default;
    // Creates a hidden top-level utility window whose messages go to the handler.
    virtual WindowHandle AllocateHWnd(MessageHandler handler) = 0;
    virtual void DeallocateHWnd(WindowHandle window) = 0;
    // Safe from any thread; never waits.
    virtual bool PostMsg(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
    virtual std::intptr_t DefWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam) = 0;
    virtual bool SetForegroundWindow(WindowHandle window) = 0;
};

inline IWindowing& Windowing() { return Service<IWindowing>::Get(); }

}  // namespace pv
