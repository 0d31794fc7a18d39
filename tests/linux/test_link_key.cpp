// Interface keys: SHA-1 and name-based UUIDs against published values, and the keys' promises:
// the same adapter keeps its key under another name, interfaces without a permanent address are
// keyed by name, and different inputs give different keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "netmon/interface_table.h"
#include "platform/linux/link_key.h"
#include "platform/linux/sha1.h"
#include "platform/utf.h"

namespace pv::linuxnet {
namespace {

using TBytes = std::vector<std::uint8_t>;

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 0xF];
    }
    return s;
}

std::span<const std::uint8_t> Bytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

TEST(Sha1, KnownDigests) {
    const std::string million(1000000, 'a');
    const struct {
        std::string Input;
        const char* Digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // 55, 56 and 64 bytes: the padding's edges.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        TSha1 sha;
        sha.Update(Bytes(c.Input));
        EXPECT_EQ(Hex(sha.Finish()), c.Digest) << c.Input.size() << " bytes";
    }
    // In pieces as in one.
    TSha1 pieces;
    for (std::size_t i = 0; i < million.size(); i += 7777) pieces.Update(Bytes(std::string_view(million).substr(i, 7777)));
    EXPECT_EQ(Hex(pieces.Finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(LinkKey, NameBasedUuidOfThePublishedExample) {
    // RFC 9562, appendix A.4: the DNS namespace and "www.example.com".
    const TGuid dns{0x6BA7B810u, 0x9DADu, 0x11D1u, {0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8}};
    EXPECT_EQ(Utf16ToUtf8(GuidToString(NameBasedUuid(dns, Bytes("www.example.com")))), "{2ED6657D-E927-568B-95E1-2665A8AEA6A2}");
}

TEST(LinkKey, KeysOfDifferentInputsDiffer) {
    const TBytes a{0x3C, 0x52, 0x82, 0x11, 0x22, 0x33};
    const TBytes b{0x3C, 0x52, 0x82, 0x11, 0x22, 0x34};
    const TBytes longer{0x3C, 0x52, 0x82, 0x11, 0x22, 0x33, 0x00, 0x00};
    const std::vector<TGuid> keys = {
        KeyFromHardwareAddress(a), KeyFromHardwareAddress(b), KeyFromHardwareAddress(longer),
        KeyFromName("eth0"), KeyFromName("eth1"), KeyFromName("wlan0"), KeyFromName(""),
        KeyFromHardwareAddressAndName(a, "eth0"), KeyFromHardwareAddressAndName(a, "eth1"),
        // A name made of the address's bytes is still a name.
        KeyFromName(std::string_view(reinterpret_cast<const char*>(a.data()), a.size())),
    };
    EXPECT_EQ(std::set<std::u16string>([&] {
                  std::set<std::u16string> texts;
                  for (const TGuid& k : keys) texts.insert(GuidToString(k));
                  return texts;
              }())
                  .size(),
              keys.size());
}

// Keys are stored in the settings: they must never change from one version to the next. The
// values are Python's hashlib.sha1 over our namespace and the tagged input ('h', length, address;
// 'n', 0, name), with the version and variant bits set: worked out apart from this code.
TEST(LinkKey, KeysAreFixedForGood) {
    EXPECT_EQ(Utf16ToUtf8(GuidToString(KeyFromHardwareAddress(TBytes{0x02, 0xFC, 0x00, 0x00, 0x00, 0x01}))),
              "{09644E16-D500-514C-91B2-260F028D642B}");
    EXPECT_EQ(Utf16ToUtf8(GuidToString(KeyFromName("eth0"))), "{AEAC7F1C-CCBC-5ED3-B0BF-EB6B60E5CE8F}");
}

TEST(LinkKey, RealHardwareAddresses) {
    EXPECT_TRUE(IsRealHardwareAddress(TBytes{0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D}));
    EXPECT_TRUE(IsRealHardwareAddress(TBytes{0x02}));
    EXPECT_FALSE(IsRealHardwareAddress(TBytes{}));
    EXPECT_FALSE(IsRealHardwareAddress(TBytes(6, 0x00)));
    EXPECT_FALSE(IsRealHardwareAddress(TBytes(6, 0xFF)));
    EXPECT_FALSE(IsRealHardwareAddress(TBytes(20, 0x00)));
}

}  // namespace
}  // namespace pv::linuxnet
