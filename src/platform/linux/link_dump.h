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

enum class TDumpState {
    More,    // the dump goes on in a later datagram
    Done,    // NLMSG_DONE arrived: the records are the whole table
    Failed,  // an error message, an overrun or broken framing: the records are not a table
};

class TLinkDumpParser {
public:
    // Expects the replies to the request of this sequence number; replies to another are ignored.
    explicit TLinkDumpParser(std::uint32_t sequence = 0) { Reset(sequence); }

    // Starts over for a new dump.
    void Reset(std::uint32_t sequence);

    // Reads one datagram. Once the dump is Done or Failed, later datagrams change nothing.
    TDumpState Feed(std::span<const std::uint8_t> datagram);

    TDumpState State() const { return State_; }
    const std::vector<TLinkRecord>& Links() const { return Links_; }
    std::vector<TLinkRecord>& Links() { return Links_; }
    // The errno the kernel answered with (or EBADMSG for broken framing); 0 unless Failed.
    int Error() const { return Error_; }
    // The kernel marked the dump as interrupted by a change of the table: it may miss or repeat links.
    bool Interrupted() const { return Interrupted_; }
    // Link messages skipped as malformed.
    std::size_t Skipped() const { return Skipped_; }

private:
    void ReadMessage(std::uint16_t type, std::uint16_t flags, std::span<const std::uint8_t> payload);
    void Fail(int error);

    std::uint32_t Sequence_ = 0;
    TDumpState State_ = TDumpState::More;
    std::vector<TLinkRecord> Links_;
    int Error_ = 0;
    bool Interrupted_ = false;
    std::size_t Skipped_ = 0;
};

// Reads the attributes of one RTM_NEWLINK payload (ifinfomsg and what follows) into `link`.
// False when the message is malformed or names no valid interface; `link` is then unspecified.
bool ParseLinkMessage(std::span<const std::uint8_t> payload, TLinkRecord& link);

// A name the kernel could have given an interface: 1 to 15 bytes, none of them '/', ':' or
// white space, and not "." or "..". The name becomes part of file paths.
bool IsValidInterfaceName(std::string_view name);

}  // namespace pv::linuxnet
