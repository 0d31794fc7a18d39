#include <windows.h>

#include <thread>

#include "platform/threads.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"

namespace pv {
namespace win32 {
namespace {

class Win32Threads : public IThreads {
public:
    void StartDetached(std::function<void()> body) override {
        std::thread([body = std::move(body)]() noexcept {
            ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            try {
                body();
            } catch (...) {
                // A link that cannot be opened gives no message.
            }
        }).detach();
    }
};

}  // namespace
}  // namespace win32

template <> IThreads& DefaultService<IThreads>() {
    static win32::Win32Threads s;
    return s;
}

}  // namespace pv
