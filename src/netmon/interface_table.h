#pragma once
// The interface table: the program's copy of a whole table (of the rows platform/if_table.h
// declares), the process-wide snapshot that the timer thread writes and the sampling pass reads,
// and the binding of the IP Helper.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/if_table.h"

namespace pv {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits (the registry form).
std::u16string GuidToString(const TGuid& guid);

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

// The counter epoch: a new one begins when the computer resumes from sleep. Two tables of
// different epochs are never compared for a rate: the interfaces' counters may have been reset in
// between, and the time between the reads says nothing about the traffic.
std::uint32_t CounterEpoch();
void StartCounterEpoch();

// The process-wide snapshot. The timer thread fills a copy of its own and swaps it in; the
// sampling pass reads it; the two never touch it at once (see TSnapshotPass below).
TInterfaceTable& Snapshot();

// Empties the snapshot (main thread, while no timer event runs).
void ClearSnapshot();

// The busy flag: set for the whole of a sampling pass; while it is set the timer thread starts no
// read of the interface table, hands nothing over and posts no tick.
bool IsBusy();

// Held by the sampling pass for its whole run: takes the snapshot exclusively and sets the busy
// flag; clears the flag and gives the snapshot back on every exit path. The timer thread reads the
// table outside this lock, so the pass never waits for the system call; it only tries the lock to
// hand its copy over and skips its period when it is taken, so it never waits for the main thread.
class TSnapshotPass {
public:
    TSnapshotPass();
    ~TSnapshotPass() noexcept;
    TSnapshotPass(const TSnapshotPass&) = delete;
    TSnapshotPass& operator=(const TSnapshotPass&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

// The timer thread's work in each period: reads the interface table into a copy of its own,
// outside the snapshot's lock, and swaps that copy in. False when the period is skipped: a pass
// runs or began meanwhile, the table could not be read, or the copy failed (a half copy is never
// handed over). Never throws and never waits for the main thread.
bool TakeTableIntoSnapshot() noexcept;

// Binding of GetIfTable2 and FreeMibTable, process-wide.
void BindIpHelper();
void UnbindIpHelper();
bool GetIfTable2Bound();
bool FreeMibTableBound();
// GetIfTable2 through the bound entry point; 0 (NO_ERROR) on success.
std::uint32_t CallGetIfTable2(RawIfTable*& table);
void CallFreeMibTable(RawIfTable* table);

// One table read through GetIfTable2, given back through FreeMibTable when the reader ends, on
// every exit path (a copy that throws included).
class TIfTableRead {
public:
    TIfTableRead() = default;
    ~TIfTableRead() noexcept { CallFreeMibTable(table_); }
    TIfTableRead(const TIfTableRead&) = delete;
    TIfTableRead& operator=(const TIfTableRead&) = delete;

    // 0 (NO_ERROR) when the table was read. A table read before is given back first.
    std::uint32_t Read() {
        CallFreeMibTable(table_);
        return CallGetIfTable2(table_);
    }
    const RawIfTable* Table() const { return table_; }

private:
    RawIfTable* table_ = nullptr;
};

// Copies a platform table into a copy of ours: every row whose media state is known and whose
// alias no earlier such row has (rows without an alias all count), in platform order, and their
// count.
void SnapshotTable(const RawIfTable* table, TInterfaceTable& snapshot);

}  // namespace pv
