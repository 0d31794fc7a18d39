#pragma once
// How the Linux backend reads the kernel's version (shared with its tests).
#include <cstdint>
#include <string_view>

namespace pv::linuxsys {

// The major version at the start of a kernel release text ("6.1.0-18-amd64" gives 6); 0 when the
// text does not start with a number that fits.
std::uint32_t KernelMajorVersion(std::string_view release) noexcept;

}  // namespace pv::linuxsys
