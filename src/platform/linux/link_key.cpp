/*
 * Derives stable interface keys as version-5 name-based UUIDs under one fixed namespace. Each key
 * hashes a byte string built as a kind tag, the address length, the address bytes and then the
 * name bytes. The three public key functions differ only in their tag and in which parts they
 * fill. IsRealHardwareAddress lets callers choose between an address key and a name key.
 * NameBasedUuid writes the namespace big-endian, hashes it with SHA-1, stamps the version and
 * variant bits, and reads the fields back big-endian, so the GUID's text form is the UUID's.
 */
#include "platform/linux/link_key.h"

#include <algorithm>
#include <vector>

#include "platform/linux/sha1.h"

namespace pv::linuxnet {

namespace {

// Fixed for good: every stored interface setting is keyed under it.
constexpr TGuid kLinkKeyNamespace{0x5D1C0B7Au, 0x93E2u, 0x4F6Cu, {0xA1, 0x48, 0x2B, 0x70, 0xC6, 0x0E, 0x95, 0xD3}};

// The kinds of input never collide: each begins with its own tag.
constexpr std::uint8_t kTagHardwareAddress = 'h';
constexpr std::uint8_t kTagName = 'n';
constexpr std::uint8_t kTagHardwareAddressAndName = 'b';

// Views the string's bytes without copying, so the span is only valid while `text` is.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Worked example: a 6-byte address with the name "eth0" gives 12 input bytes, in order the tag,
// the length byte 6, the six address bytes, and 'e','t','h','0'.
TGuid KeyOf(std::uint8_t tag, std::span<const std::uint8_t> address, std::string_view name) {
    std::vector<std::uint8_t> input;
    input.reserve(2 + address.size() + name.size());
    input.push_back(tag);
    // The address's length goes first, so that no address and name pair reads as another.
    input.push_back(static_cast<std::uint8_t>(address.size()));
    input.insert(input.end(), address.begin(), address.end());
    const auto text = Bytes(name);
    input.insert(input.end(), text.begin(), text.end());
    return NameBasedUuid(kLinkKeyNamespace, input);
}

}  // namespace

// An empty span fails at once. A 6-byte address of all 0x00, or of all 0xFF, is rejected, while
// any mix is accepted.
bool IsRealHardwareAddress(std::span<const std::uint8_t> address) {
    if (address.empty()) return false;
    const bool zero = std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; });
    const bool ones = std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0xFF; });
    return !zero && !ones;
}

// The name part is empty, so the input is the tag, the length and the address.
TGuid KeyFromHardwareAddress(std::span<const std::uint8_t> address) { return KeyOf(kTagHardwareAddress, address, {}); }

// The address is empty, so the length byte is 0 and the name follows it directly.
TGuid KeyFromName(std::string_view name) { return KeyOf(kTagName, {}, name); }

TGuid KeyFromHardwareAddressAndName(std::span<const std::uint8_t> address, std::string_view name) {
    return KeyOf(kTagHardwareAddressAndName, address, name);
}

TGuid NameBasedUuid(const TGuid& nameSpace, std::span<const std::uint8_t> name) {
    std::array<std::uint8_t, 16> ns{};
    // Data1 goes most significant byte first: i=0 takes bits 31..24, and i=3 takes bits 7..0.
    for (int i = 0; i < 4; ++i) ns[i] = static_cast<std::uint8_t>(nameSpace.Data1 >> (24 - 8 * i));
    ns[4] = static_cast<std::uint8_t>(nameSpace.Data2 >> 8);
    ns[5] = static_cast<std::uint8_t>(nameSpace.Data2);
    ns[6] = static_cast<std::uint8_t>(nameSpace.Data3 >> 8);
    ns[7] = static_cast<std::uint8_t>(nameSpace.Data3);
    std::copy(nameSpace.Data4.begin(), nameSpace.Data4.end(), ns.begin() + 8);
    TSha1 sha;
    sha.Update(ns);
    sha.Update(name);
    TSha1Digest d = sha.Finish();
    // Keeps the low nibble of byte 6 and forces the high nibble to 5.
    d[6] = static_cast<std::uint8_t>((d[6] & 0x0F) | 0x50);  // version 5
    d[8] = static_cast<std::uint8_t>((d[8] & 0x3F) | 0x80);  // the RFC's variant
    TGuid g;
    // Reverses the namespace serialization, so every multi-byte field reads the digest big-endian.
    g.Data1 = std::uint32_t{d[0]} << 24 | std::uint32_t{d[1]} << 16 | std::uint32_t{d[2]} << 8 | d[3];
    g.Data2 = static_cast<std::uint16_t>(d[4] << 8 | d[5]);
    g.Data3 = static_cast<std::uint16_t>(d[6] << 8 | d[7]);
    std::copy(d.begin() + 8, d.begin() + 16, g.Data4.begin());
    return g;
}

}  // namespace pv::linuxnet
