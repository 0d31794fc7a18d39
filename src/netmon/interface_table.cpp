#include "netmon/interface_table.h"

#include <algorithm>
#include <atomic>

#include "platform/clock.h"
#include "platform/iphlpapi.h"

namespace pv {

namespace {

// The text of a row's alias, up to its first NUL.
std::u16string_view AliasOf(const TMibIfRow2& row) {
    const auto end = std::find(row.Alias.begin(), row.Alias.end(), u'\0');
    return {row.Alias.data(), static_cast<std::size_t>(end - row.Alias.begin())};
}

// The aliases of the rows a copy keeps, so that a later row of the same alias is seen: a flat
// open-addressing set of row positions, one per thread that copies. It keeps its room between
// reads, so that it allocates nothing while the table keeps its size.
class TAliasSet {
public:
    void Clear() {
        std::fill(Slots_.begin(), Slots_.end(), 0u);
        Size_ = 0;
    }
    // Adds the row at `pos` unless an earlier row has its alias; false when one has.
    bool Add(const std::vector<TMibIfRow2>& rows, std::size_t pos) {
        if ((Size_ + 1) * 2 > Slots_.size()) Grow(rows);
        const std::u16string_view alias = AliasOf(rows[pos]);
        for (std::size_t i = Hash(alias) & (Slots_.size() - 1);; i = (i + 1) & (Slots_.size() - 1)) {
            if (Slots_[i] == 0) {
                Slots_[i] = pos + 1;
                ++Size_;
                return true;
            }
            if (AliasOf(rows[Slots_[i] - 1]) == alias) return false;
        }
    }

private:
    static std::size_t Hash(std::u16string_view text) {
        std::uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
        for (const char16_t c : text) h = (h ^ c) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    void Grow(const std::vector<TMibIfRow2>& rows) {
        std::vector<std::size_t> old = std::move(Slots_);
        Slots_.assign(old.empty() ? 16 : old.size() * 2, 0u);
        Size_ = 0;
        for (const std::size_t held : old)
            if (held != 0) Add(rows, held - 1);
    }

    std::vector<std::size_t> Slots_;  // position + 1 of a row; 0 for a free slot
    std::size_t Size_ = 0;
};

}  // namespace

std::u16string IfString(const std::array<char16_t, kIfStringChars>& field) {
    std::size_t n = 0;
    while (n < field.size() && field[n] != 0) ++n;
    return std::u16string(field.data(), n);
}

void SetIfString(std::array<char16_t, kIfStringChars>& field, std::u16string_view text) {
    field.fill(0);
    const std::size_t n = text.size() < field.size() - 1 ? text.size() : field.size() - 1;
    for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
}

void TTableSnapshot::Clear() {
    std::lock_guard<std::mutex> guard(Lock_);
    Table_.NumEntries = 0;
    Table_.Table.clear();
    Table_.ReadTime = 0;
    Table_.Epoch = 0;
}

TSnapshotPass::TSnapshotPass(TTableSnapshot& snapshot) : Snapshot_(snapshot), Lock_(snapshot.Lock_) {
    Snapshot_.Busy_ = true;
}

TSnapshotPass::~TSnapshotPass() noexcept { Snapshot_.Busy_ = false; }

bool TTableSnapshot::TakeTable(const TIpHelperBinding& ipHelper) noexcept {
    try {
        if (Busy_ || !ipHelper.GetIfTable2Bound()) return false;  // a sampling pass runs: skip this period
        {
            // The system call may take long: it runs outside the lock, so the main thread never
            // waits for it.
            // The epoch is taken before the read: a read that spans a resume counts to the old one.
            TimerCopy_.Epoch = CounterEpoch_.load();
            TIfTableRead read(ipHelper);
            if (read.Read() != 0) return false;
            TimerCopy_.ReadTime = Clock().NowMicroseconds();
            SnapshotTable(ipHelper, read.Table(), TimerCopy_);
        }
        std::unique_lock<std::mutex> lock(Lock_, std::try_to_lock);
        if (!lock.owns_lock()) return false;  // a sampling pass began meanwhile: skip this period
        std::swap(Table_, TimerCopy_);
        return true;
    } catch (...) {
        // Nothing may leave the timer thread; a failed copy skips the period and is never handed over.
        return false;
    }
}

TIpHelperBinding::TIpHelperBinding(IIpHelper& helper)
    : Library_(helper.Load()),
      GetIfTable2Bound_(Library_->HasGetIfTable2()),
      FreeMibTableBound_(Library_->HasFreeMibTable()) {}

TIpHelperBinding::~TIpHelperBinding() noexcept = default;

std::uint32_t TIpHelperBinding::CallGetIfTable2(RawIfTable*& table) const {
    table = nullptr;
    return Library_->GetIfTable2(table);
}

void TIpHelperBinding::CallFreeMibTable(RawIfTable* table) const {
    if (table != nullptr && FreeMibTableBound_) Library_->FreeMibTable(table);
}

void SnapshotTable(const TIpHelperBinding& ipHelper, const RawIfTable* table, TInterfaceTable& snapshot) {
    IIpHelperLibrary& api = ipHelper.Library();
    const std::uint32_t n = table != nullptr ? api.RowCount(table) : 0;
    // The copy holds the rows of the interfaces that are there, once each:
    // - A row whose media state is unknown is never monitored, and the platform may keep such a
    //   row for every interface that ever existed (Wine does).
    // - A row whose alias an earlier kept row has is that interface again. Windows gives every
    //   interface an alias of its own; Wine keeps a row for every interface that ever had a name,
    //   and when the name comes back, all of them read the one interface that has it now. The first
    //   row stands for it: the one that came first, whose GUID the settings know it by.
    // Each row is read into the next free place and kept there only when it counts; the vector
    // keeps its capacity, so nothing allocates while the number of such rows is steady.
    thread_local TAliasSet aliases;
    aliases.Clear();
    std::size_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (kept == snapshot.Table.size()) snapshot.Table.emplace_back();
        TMibIfRow2& row = snapshot.Table[kept];
        api.ReadRow(table, i, row);
        if (row.MediaConnectState == kMediaConnectStateUnknown) continue;
        if (row.Alias[0] != u'\0' && !aliases.Add(snapshot.Table, kept)) continue;
        ++kept;
    }
    snapshot.Table.resize(kept);
    snapshot.NumEntries = static_cast<std::uint32_t>(kept);
}

}  // namespace pv
