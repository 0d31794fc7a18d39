// Facts about the running Linux system and the process.
#include "platform/linux/system_info.h"

#include <malloc.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/system_info.h"

namespace pv {
namespace linuxsys {

std::uint32_t KernelMajorVersion(std::string_view release) noexcept {
    std::uint64_t major = 0;
    std::size_t digits = 0;
    for (const char c : release) {
        if (c < '0' || c > '9') break;
        major = major * 10 + static_cast<std::uint64_t>(c - '0');
        if (major > std::numeric_limits<std::uint32_t>::max()) return 0;
        ++digits;
    }
    return digits == 0 ? 0 : static_cast<std::uint32_t>(major);
}

namespace {

// The CPUs this process may run on; the set grows until it holds the kernel's mask.
std::uint32_t AllowedProcessors() {
    constexpr int kLargestSet = 1 << 16;
    for (int count = CPU_SETSIZE; count <= kLargestSet; count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (set == nullptr) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(size, set);
        const int rc = ::sched_getaffinity(0, size, set);
        const int error = errno;
        const int allowed = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (rc == 0) return static_cast<std::uint32_t>(allowed);
        if (error != EINVAL) return 0;
    }
    return 0;
}

class LinuxSystemInfo : public ISystemInfo {
public:
    std::uint32_t OsMajorVersion() const override {
        utsname name{};
        if (::uname(&name) != 0) return 0;
        return KernelMajorVersion(name.release);
    }
    // Every kernel the program can run on gives rtnetlink's 64-bit counters (IFLA_STATS64 came
    // with 2.6.35, older than any glibc the program builds against): the version decides nothing.
    bool Supported() const override { return true; }
    std::uint32_t NumberOfProcessors() const override {
        if (const std::uint32_t allowed = AllowedProcessors(); allowed > 0) return allowed;
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? static_cast<std::uint32_t>(online) : 1;
    }
    // Gives the free memory at the top of the heap and in free pages back to the system.
    void TrimWorkingSet() override { ::malloc_trim(0); }
};

}  // namespace
}  // namespace linuxsys

template <> ISystemInfo& DefaultService<ISystemInfo>() {
    static linuxsys::LinuxSystemInfo s;
    return s;
}

}  // namespace pv
