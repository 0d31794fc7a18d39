#pragma once
// Walking the framing of netlink datagrams: messages and their (nested) attributes. Every length
// is checked against what is left before anything is read; the bytes keep no alignment of ours,
// so every field is copied out.
#include <linux/netlink.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace pv::linuxnet::netlink {

constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// A value of type T at `offset`; the caller has checked that it fits.
template <typename T> T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The header fields of one message, and its payload.
struct TMessage {
    std::uint16_t Type = 0;
    std::uint16_t Flags = 0;
    std::uint32_t Sequence = 0;
    std::span<const std::uint8_t> Payload;
};

// Calls `visit(message)` for each message of the datagram while it returns true; false when the
// framing is broken (a length below the header or past the end, or bytes too few for a header
// after the last message): where a next message would begin is then unknown.
template <typename Visit> bool ForEachMessage(std::span<const std::uint8_t> datagram, Visit&& visit) {
    constexpr std::size_t kHeaderSize = sizeof(nlmsghdr);
    std::size_t offset = 0;
    while (datagram.size() - offset >= kHeaderSize) {
        const auto length = ReadAt<std::uint32_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_len));
        if (length < kHeaderSize || length > datagram.size() - offset) return false;
        TMessage message;
        message.Type = ReadAt<std::uint16_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_type));
        message.Flags = ReadAt<std::uint16_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_flags));
        message.Sequence = ReadAt<std::uint32_t>(datagram, offset + offsetof(nlmsghdr, nlmsg_seq));
        message.Payload = datagram.subspan(offset + kHeaderSize, length - kHeaderSize);
        if (!visit(message)) return true;
        offset += Align4(length);
        if (offset >= datagram.size()) return true;  // the last message's padding may be left out
    }
    return offset == datagram.size();
}

// Calls `visit(type, payload)` for each attribute of `bytes`; false when an attribute's length is
// below its header or runs past the end.
template <typename Visit> bool ForEachAttribute(std::span<const std::uint8_t> bytes, Visit&& visit) {
    constexpr std::size_t kAttributeHeaderSize = sizeof(nlattr);
    std::size_t offset = 0;
    while (bytes.size() - offset >= kAttributeHeaderSize) {
        const auto length = ReadAt<std::uint16_t>(bytes, offset);
        const auto type = ReadAt<std::uint16_t>(bytes, offset + sizeof(std::uint16_t));
        if (length < kAttributeHeaderSize || length > bytes.size() - offset) return false;
        visit(static_cast<std::uint16_t>(type & NLA_TYPE_MASK),
              bytes.subspan(offset + kAttributeHeaderSize, length - kAttributeHeaderSize));
        offset += Align4(length);
        if (offset > bytes.size()) break;  // the last attribute's padding may be left out
    }
    return true;
}

}  // namespace pv::linuxnet::netlink
