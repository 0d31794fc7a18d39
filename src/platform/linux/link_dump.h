#pragma once
// The reader of an rtnetlink link dump: the bytes the kernel answers an RTM_GETLINK dump request
// with, one datagram at a time, to one record per interface. It takes outside input: every length is
// checked before it is read, a malformed link message is skipped, and a datagram whose framing is
// broken ends the dump as failed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/netlink_dump.h"

namespace pv::linuxnet {

// The kernel's 64-bit counters of one interface (the part of rtnl_link_stats64 the program reads).
struct TLinkStats {
    std::uint64_t RxPackets = 0;
    std::uint64_t TxPackets = 0;
    std::uint64_t RxBytes = 0;
    std::uint64_t TxBytes = 0;
    std::uint64_t Multicast = 0;  // multicast packets received
    friend bool operator==(const TLinkStats&, const TLinkStats&) = default;
};

// One interface as a link message describes it.
struct TLinkRecord {
    std::int32_t Index = 0;
    std::uint16_t HardwareType = 0;  // ARPHRD_*
    std::uint32_t Flags = 0;         // IFF_*
    std::string Name;                // never empty: a message without a valid name is skipped
    std::string Alias;               // IFLA_IFALIAS, empty when unset
    std::string Kind;                // IFLA_INFO_KIND of a virtual device ("veth", "bridge"), else empty
    std::uint8_t OperState = 0;      // IF_OPER_*; IF_OPER_UNKNOWN when absent
    std::optional<bool> Carrier;
    std::optional<TLinkStats> Stats;
    std::vector<std::uint8_t> PermanentAddress;  // empty when the kernel gives none
};

class TLinkDumpParser {
public:
    // Expects the replies to the request of this sequence number; replies to another are ignored.
    explicit TLinkDumpParser(std::uint32_t sequence = 0) { Reset(sequence); }

    // Starts over for a new dump.
    void Reset(std::uint32_t sequence);

    // Reads one datagram. Once the dump is Done or Failed, later datagrams change nothing.
    TDumpState Feed(std::span<const std::uint8_t> datagram);

    TDumpState State() const { return Progress_.State(); }
    const std::vector<TLinkRecord>& Links() const { return Links_; }
    std::vector<TLinkRecord>& Links() { return Links_; }
    // See TDumpProgress: the kernel's errno, the interrupted mark, the link messages skipped.
    int Error() const { return Progress_.Error(); }
    bool Interrupted() const { return Progress_.Interrupted(); }
    std::size_t Skipped() const { return Progress_.Skipped(); }

private:
    TDumpProgress Progress_;
    std::vector<TLinkRecord> Links_;
};

// Reads the attributes of one RTM_NEWLINK payload (ifinfomsg and what follows) into `link`.
// False when the message is malformed or names no valid interface; `link` is then unspecified.
bool ParseLinkMessage(std::span<const std::uint8_t> payload, TLinkRecord& link);

// A name the kernel could have given an interface: 1 to 15 bytes, none of them '/', ':' or
// white space, and not "." or "..". The name becomes part of file paths.
bool IsValidInterfaceName(std::string_view name);

}  // namespace pv::linuxnet
