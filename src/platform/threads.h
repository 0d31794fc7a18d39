#pragma once
// Short-lived worker threads that end and clean up by themselves.
#include <functional>

#include "platform/service.h"

namespace pv {

class IThreads {
public:
    virtual ~IThreads() = default;
    // Runs the body on a new thread whose COM apartment is initialised first (shell requests need
    // it). Nobody waits for the thread; errors inside the body end it silently.
    virtual void StartDetached(std::function<void()> body) = 0;
};

inline IThreads& Threads() { return Service<IThreads>::Get(); }

}  // namespace pv
