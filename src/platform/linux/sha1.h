#pragma once
// SHA-1 (FIPS 180-4), for name-based keys only: nothing secret is hashed with it.
#include <array>
#include <cstdint>
#include <span>

namespace pv::linuxnet {

using TSha1Digest = std::array<std::uint8_t, 20>;

class TSha1 {
public:
    void Update(std::span<const std::uint8_t> bytes);
    TSha1Digest Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 5> State_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::array<std::uint8_t, 64> Buffer_{};
    std::size_t Buffered_ = 0;
    std::uint64_t TotalBytes_ = 0;
};

}  // namespace pv::linuxnet
