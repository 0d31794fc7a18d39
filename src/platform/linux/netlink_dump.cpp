/*
 * Implements the non-template half of TDumpProgress: starting over for a new sequence, recording a
 * failure, and telling the dump's own messages (done, error, overrun, no-op) from records, which
 * Feed hands to the reader.
 */
#include "platform/linux/netlink_dump.h"

#include <linux/netlink.h>

namespace pv::linuxnet {

namespace {
// The largest errno the kernel answers with; a positive or larger value is no errno.
constexpr int kLargestErrno = 4095;
}  // namespace

void TDumpProgress::Reset(std::uint32_t sequence) {
    Sequence_ = sequence;
    State_ = TDumpState::More;
    Error_ = 0;
    Interrupted_ = false;
    Skipped_ = 0;
}

void TDumpProgress::Fail(int error) {
    State_ = TDumpState::Failed;
    Error_ = error;
}

bool TDumpProgress::ReadOwnMessage(const netlink::TMessage& message) {
    if ((message.Flags & NLM_F_DUMP_INTR) != 0) Interrupted_ = true;
    switch (message.Type) {
    case NLMSG_DONE:
        State_ = TDumpState::Done;
        return true;
    case NLMSG_ERROR: {
        if (message.Payload.size() < sizeof(std::int32_t)) {
            Fail(EBADMSG);
            return true;
        }
        const auto error = netlink::ReadAt<std::int32_t>(message.Payload, 0);
        // The kernel sends errors negated, so -105 fails with 105; a positive value or one below
        // -4095 is no errno and fails with EBADMSG.
        if (error != 0) Fail(error < 0 && error >= -kLargestErrno ? -error : EBADMSG);  // 0: an acknowledgement
        return true;
    }
    case NLMSG_OVERRUN:
        Fail(ENOBUFS);
        return true;
    case NLMSG_NOOP:
        return true;
    default:
        return false;
    }
}

}  // namespace pv::linuxnet
