/*
 * Computes SHA-1 incrementally. Update counts the bytes it is given and gathers them in Buffer_,
 * running Block on each full buffer. Finish pads with 0x80, then zeros until 56 bytes are
 * buffered, then the 64-bit big-endian bit count, which fills and processes the last block. The
 * digest is then read out of State_.
 */
#include "platform/linux/sha1.h"

#include <bit>

namespace pv::linuxnet {

void TSha1::Update(std::span<const std::uint8_t> bytes) {
    TotalBytes_ += bytes.size();
    for (const std::uint8_t b : bytes) {
        Buffer_[Buffered_++] = b;
        if (Buffered_ == Buffer_.size()) {
            Block(Buffer_.data());
            Buffered_ = 0;
        }
    }
}

TSha1Digest TSha1::Finish() {
    // The bit count is taken before padding, because the padding calls to Update also add to
    // TotalBytes_.
    const std::uint64_t bits = TotalBytes_ * 8;
    static constexpr std::uint8_t kPad = 0x80;
    static constexpr std::uint8_t kZero = 0;
    Update({&kPad, 1});
    while (Buffered_ != 56) Update({&kZero, 1});
    std::array<std::uint8_t, 8> length{};
    // Writes the length most significant byte first: 3 bytes of input give 24 bits, so the last
    // byte is 0x18.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Update(length);
    TSha1Digest digest{};
    // Digest byte i comes from word i / 4, high byte first.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(State_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

void TSha1::Block(const std::uint8_t* block) {
    std::array<std::uint32_t, 80> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 | std::uint32_t{block[4 * i + 2]} << 8 |
               std::uint32_t{block[4 * i + 3]};
    // Each extra word is the one-bit left rotation of the XOR of four earlier words.
    for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = State_[0], b = State_[1], c = State_[2], d = State_[3], e = State_[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
    State_[0] += a;
    State_[1] += b;
    State_[2] += c;
    State_[3] += d;
    State_[4] += e;
}

}  // namespace pv::linuxnet
