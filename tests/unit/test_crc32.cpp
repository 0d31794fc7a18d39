// The one CRC-32 that the PNG chunk reader, the PNG decoder and the test pictures share.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "platform/crc32.h"

namespace pv {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, KnownChecksums) {
    struct Case {
        std::string_view data;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},  // the check value of CRC-32/ISO-HDLC
        {"IEND", 0xAE426082u},       // the checksum every PNG file ends with
        {std::string_view("\0\0\0\0", 4), 0x2144DF1Cu},
    };
    for (const Case& c : cases) EXPECT_EQ(Crc32(Bytes(c.data)), c.crc) << c.data;
}

TEST(Crc32, ContinuesOverPiecesAndAgreesWithZlib) {
    std::mt19937 random(23);
    std::vector<std::uint8_t> data(4099);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    const std::span<const std::uint8_t> all(data);
    const auto expected = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    EXPECT_EQ(Crc32(all), expected);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{2048}, data.size()}) {
        EXPECT_EQ(Crc32(all.subspan(cut), Crc32(all.first(cut))), expected) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace pv
