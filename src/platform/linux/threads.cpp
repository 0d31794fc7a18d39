// Detached worker threads on Linux. There is no COM to initialise; an exception that leaves the
// body ends the thread quietly instead of the process.
#include <thread>

#include "platform/threads.h"

namespace pv {
namespace linuxsys {
namespace {

class LinuxThreads : public IThreads {
public:
    void StartDetached(std::function<void()> body) override {
        // A thread that cannot be started throws std::system_error to the caller, as on Windows.
        std::thread([body = std::move(body)]() noexcept {
            try {
                if (body) body();
            } catch (...) {
                // A link that cannot be opened gives no message.
            }
        }).detach();
    }
};

}  // namespace
}  // namespace linuxsys

template <> IThreads& DefaultService<IThreads>() {
    static linuxsys::LinuxThreads s;
    return s;
}

}  // namespace pv
