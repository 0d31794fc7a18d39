#include <windows.h>

#include "platform/clock.h"

namespace pv {
namespace win32 {

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;

// The performance counter: steady and fine-grained (the tick count moves in steps of up to 16 ms,
// a sixtieth of a period).
class Win32Clock : public IClock {
public:
    Win32Clock() {
        LARGE_INTEGER f{};
        // Never fails from Windows XP on; a zero frequency would divide by zero below.
        Frequency_ = ::QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? static_cast<std::uint64_t>(f.QuadPart) : 1;
    }
    std::uint64_t NowMicroseconds() noexcept override {
        LARGE_INTEGER c{};
        ::QueryPerformanceCounter(&c);
        const auto count = static_cast<std::uint64_t>(c.QuadPart);
        // In two steps, so that the product cannot overflow.
        return count / Frequency_ * kMicrosecondsPerSecond + count % Frequency_ * kMicrosecondsPerSecond / Frequency_;
    }

private:
    std::uint64_t Frequency_ = 1;
};

}  // namespace
}  // namespace win32

template <> IClock& DefaultService<IClock>() {
    static win32::Win32Clock c;
    return c;
}

}  // namespace pv
