#pragma once
// Fuzz input for the PNG readers: a copy of the input whose chunk checksums are all made right, so
// that mutations reach the code behind the checksum test instead of stopping at it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "iconsets/png_chunks.h"
#include "platform/crc32.h"

namespace pv::fuzz {

inline std::vector<std::uint8_t> WithGoodChecksums(std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> out(file.begin(), file.end());
    std::size_t pos = 8;
    while (pos + 12 <= out.size()) {
        const std::uint32_t length = (std::uint32_t{out[pos]} << 24) | (std::uint32_t{out[pos + 1]} << 16) |
                                     (std::uint32_t{out[pos + 2]} << 8) | out[pos + 3];
        if (length > out.size() - pos - 12) break;
        const std::uint32_t crc = Crc32(std::span<const std::uint8_t>(&out[pos + 4], length + 4));
        for (int k = 0; k < 4; ++k) out[pos + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        pos += 12 + length;
    }
    return out;
}

}  // namespace pv::fuzz
