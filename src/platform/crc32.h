#pragma once
// The CRC-32 of ISO 3309 (as PNG chunks and zlib use it), for every reader and writer of PNG files.
#include <cstdint>
#include <span>

namespace pv {

// The checksum of `data`, continuing from `crc` (start with 0): Crc32(b, Crc32(a)) is the
// checksum of a followed by b.
std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace pv
