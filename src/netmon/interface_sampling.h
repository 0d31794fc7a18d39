#pragma once
// The sampling pass: which rows of the interface table are monitored, the reconciliation of the
// list's entries with the table, and the pass that sets every entry's activity, rates and internet
// flag and the all-interfaces aggregate once per tick.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "netmon/connectivity_map.h"
#include "netmon/guid_map.h"
#include "netmon/interface_entry.h"
#include "netmon/interface_table.h"
#include "platform/registry.h"

namespace pv {

// Under HKEY_LOCAL_MACHINE: one subkey per interface bound to TCP/IP, named by its GUID.

// The connectivity list is refreshed when the counter passes this value (every 12th pass).
inline constexpr std::int32_t kNlmCounterLast = 10;
inline constexpr std::int32_t kNlmCounterStart = -1;

// A rate is measured only between two table reads at most this far apart (microseconds): a longer
// gap is a sleep or a clock that jumped, and the rate over it would say nothing about now.
inline constexpr std::uint64_t kMaxRateSpanUs = 60ull * 1000 * 1000;
// No interface moves more than this (bytes per second, 8.8 Tbit/s): a counter that appears to is
// one that jumped, and its rate is not shown. The all-interfaces rate stops there as well.
inline constexpr std::uint64_t kMaxRate = 1ull << 40;

// Bytes per second of a counter that went from `before` to `after` in `elapsedUs` microseconds,
// rounded to the nearest whole byte: 0 when the counter went back or no time passed, and when the
// result is above kMaxRate.
std::uint64_t TransferRate(std::uint64_t before, std::uint64_t after, std::uint64_t elapsedUs);

// The counters of one row by the counter choice.
struct TIntfCounters {
    std::uint64_t RecvUnicast = 0;
    std::uint64_t SentUnicast = 0;
    std::uint64_t RecvTotal = 0;
    std::uint64_t SentTotal = 0;
};

class TInterfaceList;

class TInterfaceSampling {
public:
    // Samples the snapshot into the list's entries; the internet flags come from the connectivity
    // map when there is one. All three outlive the sampling.
    TInterfaceSampling(TInterfaceList& list, TTableSnapshot& snapshot, TConnectivityMap* connectivity);
    TInterfaceSampling(const TInterfaceSampling&) = delete;
    TInterfaceSampling& operator=(const TInterfaceSampling&) = delete;

    // One sampling pass over the snapshot. Holds the snapshot (and the busy flag) for its whole run.
    void Sample(bool excludeSvc);
    // Reconciles the entries with the table; accepted receives the positions of the monitored rows.
    void Refresh(const TInterfaceTable& table, std::vector<std::uint32_t>& accepted);
    // Whether the table's key set differs from the one seen last; remembers the new one.
    bool TableChanged(const TInterfaceTable& table);
    // Reloads TcpipKeys from the registry; a key that cannot be opened leaves them as they are.
    void ReadTcpipKeys();
    // True when the row is not monitored.
    bool Skip(const TMibIfRow2& row) const;
    static TIntfCounters ReadCounters(const TMibIfRow2& row);
    // The same, adding the unicast-based values to the two sums (wrapping).
    static TIntfCounters ReadCounters(const TMibIfRow2& row, std::uint64_t& recvSum, std::uint64_t& sentSum);
    static std::int32_t LinkStateOf(std::uint32_t operStatus) {
        return operStatus == kIfOperStatusUp ? kLinkUp : kLinkDown;
    }

    // The computer is about to sleep: until it resumes, no rate is measured (a table read just
    // after the wake-up would be compared with one from before the sleep).
    void Suspending();
    // The computer resumed: a new counter epoch begins, and rates are measured again between the
    // tables read in it.
    void Resumed();
    bool Suspended() const { return Suspended_; }

    const std::unordered_set<std::u16string>& TcpipKeys() const { return TcpipKeys_; }
    // Upper-case keys of the table seen by the last refresh.
    std::vector<std::u16string> TableKeys() const;
    std::int32_t NlmCounter() const { return NlmCounter_; }

private:
    // What the filter and the key comparison read of a row, gathered in one walk over the table so
    // that the later walks stay within a small array.
    struct TRowInfo {
        TGuid Guid;
        std::uint32_t Type = 0;
        std::uint32_t MediaConnectState = 0;
        std::uint8_t Flags = 0;
    };
    struct TAcceptedRow {
        std::uint32_t Pos = 0;
        TInterfaceEntry* Entry = nullptr;  // valid while the list's generation is unchanged
    };
    void ReadRowInfo(const TInterfaceTable& table);
    bool TableChangedRows();
    bool SkipInfo(const TRowInfo& row) const;
    void RefreshRows(const TInterfaceTable& table);
    void ReportPendingSaveError() noexcept;
    // How the rates of this pass are taken from the table: over how many microseconds (0: they
    // are 0), or kept as they are (the same reading again).
    struct TRateSpan {
        std::uint64_t ElapsedUs = 0;
        bool Keep = false;
    };
    TRateSpan NextRateSpan(const TInterfaceTable& table);
    // The all-interfaces rates: the sum of the rates the pass measured; entries it did not
    // measure, or that two rows held, have none.
    void SumRates(TInterfaceEntry* all, bool keep);

    TInterfaceList& List_;
    TTableSnapshot& Snapshot_;
    TConnectivityMap* const Connectivity_;

    std::unordered_set<std::u16string> TcpipKeys_;
    TGuidMap<bool> TcpipGuids_;  // the TcpipKeys that are GUIDs in the registry form
    // The table's keys as last seen, each with the number of the walk that saw it last (which also
    // finds a key held by two rows in one walk).
    TGuidMap<std::uint64_t> TableKeys_;
    std::uint64_t KeyWalk_ = 0;
    std::int32_t NlmCounter_ = kNlmCounterStart;

    std::uint64_t Pass_ = 0;                     // sampling passes so far
    std::optional<std::uint64_t> LastReadTime_;  // of the table the previous pass sampled
    std::uint32_t LastEpoch_ = 0;
    bool Suspended_ = false;
    std::uint64_t SuspendedAt_ = 0;  // the steady clock when the sleep was announced

    std::vector<TRowInfo> RowInfo_;       // reused between passes
    std::vector<TAcceptedRow> Accepted_;  // reused between passes
    std::uint64_t AcceptedGeneration_ = 0;
    std::vector<std::u16string> Noted_;
    std::exception_ptr PendingSaveError_;
};

}  // namespace pv
