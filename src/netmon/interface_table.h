#pragma once
// The interface table: the program's copy of a whole table (of the rows platform/if_table.h
// declares), the snapshot that the timer thread writes and the sampling pass reads, and the binding
// of the IP Helper.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/if_table.h"
#include "platform/iphlpapi.h"

namespace pv {

// Text of a fixed NUL-terminated field, up to its first NUL.
std::u16string IfString(const std::array<char16_t, kIfStringChars>& field);
void SetIfString(std::array<char16_t, kIfStringChars>& field, std::u16string_view text);

struct TInterfaceTable {
    std::uint32_t NumEntries = 0;
    std::vector<TMibIfRow2> Table;  // Table.size() == NumEntries
    // When the table was read (the steady clock's microseconds; 0 for a table never read), and the
    // counter epoch the read began in.
    std::uint64_t ReadTime = 0;
    std::uint32_t Epoch = 0;
};

// GetIfTable2 and FreeMibTable as one load of the IP Helper bound them: bound on the main thread
// before the timer that reads the table exists, released there after it is gone; read on the timer
// thread in between.
class TIpHelperBinding {
public:
    explicit TIpHelperBinding(IIpHelper& helper = IpHelper());
    ~TIpHelperBinding() noexcept;
    TIpHelperBinding(const TIpHelperBinding&) = delete;
    TIpHelperBinding& operator=(const TIpHelperBinding&) = delete;

    bool GetIfTable2Bound() const { return GetIfTable2Bound_; }
    bool FreeMibTableBound() const { return FreeMibTableBound_; }
    // GetIfTable2 through the bound entry point; 0 (NO_ERROR) on success.
    std::uint32_t CallGetIfTable2(RawIfTable*& table) const;
    void CallFreeMibTable(RawIfTable* table) const;
    IIpHelperLibrary& Library() const { return *Library_; }

private:
    const std::unique_ptr<IIpHelperLibrary> Library_;
    const bool GetIfTable2Bound_;
    const bool FreeMibTableBound_;
};

// One table read through GetIfTable2, given back through FreeMibTable when the reader ends, on
// every exit path (a copy that throws included).
class TIfTableRead {
public:
    explicit TIfTableRead(const TIpHelperBinding& ipHelper) : IpHelper_(ipHelper) {}
    ~TIfTableRead() noexcept { IpHelper_.CallFreeMibTable(Table_); }
    TIfTableRead(const TIfTableRead&) = delete;
    TIfTableRead& operator=(const TIfTableRead&) = delete;

    // 0 (NO_ERROR) when the table was read. A table read before is given back first.
    std::uint32_t Read() {
        IpHelper_.CallFreeMibTable(Table_);
        Table_ = nullptr;
        return IpHelper_.CallGetIfTable2(Table_);
    }
    const RawIfTable* Table() const { return Table_; }

private:
    const TIpHelperBinding& IpHelper_;
    RawIfTable* Table_ = nullptr;
};

// Copies a platform table into a copy of ours: every row whose media state is known and whose
// alias no earlier such row has (rows without an alias all count), in platform order, and their
// count.
void SnapshotTable(const TIpHelperBinding& ipHelper, const RawIfTable* table, TInterfaceTable& snapshot);

// The snapshot of the interface table that the timer thread writes and the sampling pass reads;
// the two never touch it at once (see TSnapshotPass below). It also keeps the counter epoch: a new
// one begins when the computer resumes from sleep. Two tables of different epochs are never
// compared for a rate: the interfaces' counters may have been reset in between, and the time
// between the reads says nothing about the traffic.
class TTableSnapshot {
public:
    TTableSnapshot() = default;
    TTableSnapshot(const TTableSnapshot&) = delete;
    TTableSnapshot& operator=(const TTableSnapshot&) = delete;

    // The table last handed over. Touched only under a TSnapshotPass, or while no timer runs.
    TInterfaceTable& Table() { return Table_; }
    // Empties the snapshot (main thread, while no timer event runs).
    void Clear();

    // The busy flag: set for the whole of a sampling pass; while it is set the timer thread starts
    // no read of the interface table, hands nothing over and posts no tick.
    bool Busy() const { return Busy_.load(); }

    std::uint32_t CounterEpoch() const { return CounterEpoch_.load(); }
    void StartCounterEpoch() { ++CounterEpoch_; }

    // The timer thread's work in each period: reads the interface table into a copy of its own,
    // outside the snapshot's lock, and swaps that copy in. False when the period is skipped: a
    // pass runs or began meanwhile, the table could not be read, or the copy failed (a half copy
    // is never handed over). Never throws and never waits for the main thread.
    bool TakeTable(const TIpHelperBinding& ipHelper) noexcept;

private:
    friend class TSnapshotPass;

    std::mutex Lock_;
    std::atomic<bool> Busy_{false};
    std::atomic<std::uint32_t> CounterEpoch_{0};
    TInterfaceTable Table_;
    // The timer thread's own copy, filled outside the lock and then traded with the snapshot: the
    // two swap their rows' storage, so nothing allocates while the table keeps its size.
    TInterfaceTable TimerCopy_;
};

// Held by the sampling pass for its whole run: takes the snapshot exclusively and sets the busy
// flag; clears the flag and gives the snapshot back on every exit path. The timer thread reads the
// table outside this lock, so the pass never waits for the system call; it only tries the lock to
// hand its copy over and skips its period when it is taken, so it never waits for the main thread.
class TSnapshotPass {
public:
    explicit TSnapshotPass(TTableSnapshot& snapshot);
    ~TSnapshotPass() noexcept;
    TSnapshotPass(const TSnapshotPass&) = delete;
    TSnapshotPass& operator=(const TSnapshotPass&) = delete;

private:
    TTableSnapshot& Snapshot_;
    std::unique_lock<std::mutex> Lock_;
};

}  // namespace pv
