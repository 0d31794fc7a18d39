#pragma once
// How far one rtnetlink dump has come, whatever its records are: the replies to which request it
// reads, the dump's own messages (its end, an error, an overrun), the kernel's mark of a dump
// interrupted by a change, and the records skipped as malformed. A reader of one kind of record
// (links, routes) keeps one of these and reads only its records.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/linux/netlink_framing.h"

namespace pv::linuxnet {

enum class TDumpState {
    More,    // the dump goes on in a later datagram
    Done,    // NLMSG_DONE arrived: the records are the whole table
    Failed,  // an error message, an overrun or broken framing: the records are not a table
};

class TDumpProgress {
public:
    explicit TDumpProgress(std::uint32_t sequence = 0) { Reset(sequence); }

    // Starts over for the dump of this sequence number; replies to another are ignored.
    void Reset(std::uint32_t sequence);

    // Reads one datagram: each message of this dump that is not the dump's own goes to
    // `readRecord(type, payload)`, which answers false for a record it skipped as malformed. Once
    // the dump is Done or Failed, later datagrams change nothing; broken framing fails it
    // (EBADMSG: where a next message would begin is unknown).
    template <typename ReadRecord> TDumpState Feed(std::span<const std::uint8_t> datagram, ReadRecord&& readRecord) {
        if (State_ != TDumpState::More) return State_;
        const bool framed = netlink::ForEachMessage(datagram, [&](const netlink::TMessage& message) {
            // A reply to an earlier request (one that timed out) is not part of this dump.
            if (message.Sequence == Sequence_ && !ReadOwnMessage(message) && !readRecord(message.Type, message.Payload))
                ++Skipped_;
            return State_ == TDumpState::More;
        });
        if (!framed && State_ == TDumpState::More) Fail(EBADMSG);
        return State_;
    }

    TDumpState State() const { return State_; }
    // The errno the kernel answered with (ENOBUFS for an overrun, EBADMSG for broken framing); 0
    // unless Failed.
    int Error() const { return Error_; }
    // The kernel marked the dump as interrupted by a change of the table: it may miss or repeat records.
    bool Interrupted() const { return Interrupted_; }
    // Records skipped as malformed.
    std::size_t Skipped() const { return Skipped_; }

private:
    // The dump's own messages (end, error or acknowledgement, overrun): true when the message was
    // one of them. Any message may carry the interrupted mark.
    bool ReadOwnMessage(const netlink::TMessage& message);
    void Fail(int error);

    std::uint32_t Sequence_ = 0;
    TDumpState State_ = TDumpState::More;
    int Error_ = 0;
    bool Interrupted_ = false;
    std::size_t Skipped_ = 0;
};

}  // namespace pv::linuxnet
