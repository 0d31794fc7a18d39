// Discovery and sampling: which rows of the interface table are monitored, reconciling the entries
// with the table, and the pass that sets every entry's activity and the all-interfaces aggregate.
//
// The pass is linear in the number of rows. A row's key is its GUID in the registry form, whose
// letters are upper case already; keys compare equal exactly when their GUIDs do, so the pass looks
// rows up by GUID in flat hash maps and formats no text and maps no case for a row it knows.
#include "netmon/interface_sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "netmon/connectivity_map.h"
#include "netmon/interface_list.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "base/text.h"

namespace pv {

namespace {

std::size_t RowCount(const TInterfaceTable& table) {
    return std::min<std::size_t>(table.NumEntries, table.Table.size());
}

const std::u16string& AllKey() {
    static const std::u16string key(kAllIntfsKey);
    return key;
}

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

}  // namespace

std::uint64_t TransferRate(std::uint64_t before, std::uint64_t after, std::uint64_t elapsedUs) {
    if (after < before || elapsedUs == 0) return 0;
    const std::uint64_t delta = after - before;
    const std::uint64_t whole = delta / elapsedUs;  // bytes per microsecond
    if (whole > kMaxRate / kMicrosecondsPerSecond) return 0;
    // The part of the remainder is below one million: exact in whole numbers for every span a rate
    // is measured over, and in floating point (far within its precision) beyond.
    const std::uint64_t rest = delta % elapsedUs;
    const std::uint64_t restRate =
        elapsedUs <= kMaxCount / (2 * kMicrosecondsPerSecond)
            ? (rest * kMicrosecondsPerSecond + elapsedUs / 2) / elapsedUs
            : static_cast<std::uint64_t>(std::llround(static_cast<double>(rest) * 1e6 / static_cast<double>(elapsedUs)));
    const std::uint64_t rate = whole * kMicrosecondsPerSecond + restRate;
    return rate > kMaxRate ? 0 : rate;
}

TInterfaceSampling::TInterfaceSampling(TInterfaceList& list, TTableSnapshot& snapshot, TConnectivityMap* connectivity)
    : List_(list), Snapshot_(snapshot), Connectivity_(connectivity) {}

// --- Counters, link state, filter ----------------------------------------------------------------

TIntfCounters TInterfaceSampling::ReadCounters(const TMibIfRow2& row) {
    TIntfCounters c;
    const bool noRecvKinds = row.InUcastOctets == 0 && row.InMulticastOctets == 0 && row.InBroadcastOctets == 0;
    const bool noSentKinds = row.OutUcastOctets == 0 && row.OutMulticastOctets == 0 && row.OutBroadcastOctets == 0;
    c.RecvUnicast = noRecvKinds ? row.InOctets : row.InUcastOctets;
    c.SentUnicast = noSentKinds ? row.OutOctets : row.OutUcastOctets;
    c.RecvTotal = row.InOctets;
    c.SentTotal = row.OutOctets;
    return c;
}

TIntfCounters TInterfaceSampling::ReadCounters(const TMibIfRow2& row, std::uint64_t& recvSum, std::uint64_t& sentSum) {
    const TIntfCounters c = ReadCounters(row);
    recvSum += c.RecvUnicast;  // unsigned: wraps
    sentSum += c.SentUnicast;
    return c;
}

bool TInterfaceSampling::SkipInfo(const TRowInfo& row) const {
    if (row.Type == kIfTypeSoftwareLoopback) return true;
    if (row.MediaConnectState == kMediaConnectStateUnknown) return true;
    if (TcpipKeys_.empty())
        return (row.Flags & kIfFlagFilterInterface) != 0 || (row.Flags & kIfFlagHardwareInterface) == 0;
    return TcpipGuids_.Find(row.Guid) == nullptr;
}

bool TInterfaceSampling::Skip(const TMibIfRow2& row) const {
    return SkipInfo({row.InterfaceGuid, row.Type, row.MediaConnectState, row.InterfaceAndOperStatusFlags});
}

// --- Registry and table keys -----------------------------------------------------------------------

void TInterfaceSampling::ReadTcpipKeys() {
    try {
        std::vector<std::u16string> names;
        if (!RegistryReader().SubkeyNames(kTcpipInterfacesKey, names)) return;  // keeps what it had
        TcpipKeys_.clear();
        TcpipGuids_.Clear();
        for (const std::u16string& name : names) {
            const std::u16string upper = UpperCaseText(name);
            if (const auto guid = GuidFromKey(upper)) TcpipGuids_.Insert(*guid, true);
            TcpipKeys_.insert(upper);
        }
    } catch (const std::exception&) {
        // A failing read ends silently.
    }
}

void TInterfaceSampling::ReadRowInfo(const TInterfaceTable& table) {
    const std::size_t rows = RowCount(table);
    RowInfo_.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const TMibIfRow2& r = table.Table[i];
        RowInfo_[i] = {r.InterfaceGuid, r.Type, r.MediaConnectState, r.InterfaceAndOperStatusFlags};
    }
}

bool TInterfaceSampling::TableChangedRows() {
    ++KeyWalk_;
    bool changed = false;
    bool repeated = false;  // a key held by more than one row
    for (const TRowInfo& row : RowInfo_) {
        std::uint64_t* seen = TableKeys_.Find(row.Guid);
        if (seen == nullptr) {
            changed = true;
            continue;
        }
        if (*seen == KeyWalk_) repeated = true;
        *seen = KeyWalk_;
    }
    if (!changed && TableKeys_.Size() != RowInfo_.size()) changed = true;
    // When neither happened the rows hold exactly the keys held already: nothing to replace.
    if (changed || repeated) {
        TableKeys_.Clear();
        for (const TRowInfo& row : RowInfo_) TableKeys_.Insert(row.Guid, KeyWalk_);
    }
    return changed;
}

bool TInterfaceSampling::TableChanged(const TInterfaceTable& table) {
    ReadRowInfo(table);
    return TableChangedRows();
}

std::vector<std::u16string> TInterfaceSampling::TableKeys() const {
    std::vector<std::u16string> keys;
    keys.reserve(TableKeys_.Size());
    TableKeys_.ForEach([&](const TGuid& guid, std::uint64_t) { keys.push_back(GuidToString(guid)); });
    std::sort(keys.begin(), keys.end());
    return keys;
}

// --- Reconciliation ------------------------------------------------------------------------------------

void TInterfaceSampling::RefreshRows(const TInterfaceTable& table) {
    ReadRowInfo(table);
    if (TableChangedRows()) ReadTcpipKeys();

    bool changed = false;
    Accepted_.clear();
    // Marks of a refresh that ends through an error must not survive into the next one.
    struct TClearMarks {
        std::vector<std::unique_ptr<TInterfaceEntry>>& items;
        bool armed = true;
        ~TClearMarks() {
            if (armed)
                for (auto& e : items) e->Present = false;
        }
    } clearMarks{List_.Items_};
    for (std::size_t i = 0; i < RowInfo_.size(); ++i) {
        const TRowInfo& row = RowInfo_[i];
        if (SkipInfo(row)) continue;
        TInterfaceEntry* entry = List_.FindGuid(row.Guid);
        if (entry == nullptr) {
            changed = true;
            entry = List_.AddIntfKeyed(table.Table[i], GuidToString(row.Guid));
        }
        entry->Present = true;
        Accepted_.push_back({static_cast<std::uint32_t>(i), entry});
    }
    AcceptedGeneration_ = List_.Generation_;

    Noted_.clear();
    for (std::size_t pos = List_.Items_.size(); pos-- > 1;) {
        TInterfaceEntry& entry = *List_.Items_[pos];
        if (entry.Present) {
            entry.Present = false;
        } else {
            Noted_.push_back(entry.Key);
        }
    }
    clearMarks.armed = false;

    List_.PendingRemoval_.clear();
    for (const std::u16string& key : Noted_) {
        try {
            List_.Remove(key);
            changed = true;
        } catch (const EError&) {
            // The settings could not be saved: the entry stays, with its settings, and is tried
            // again on the next pass. Its interface is gone, so it shows the link down.
            int index = -1;
            if (TInterfaceEntry* entry = List_.FindUpper(key, index)) {
                entry->Received = false;
                entry->Sent = false;
                entry->LinkState = kLinkDown;
                List_.PendingRemoval_.insert(entry);
            }
            if (List_.Store_.FailureToShow()) PendingSaveError_ = std::current_exception();
        }
    }

    if (changed && List_.OnChange) List_.OnChange(List_);
}

void TInterfaceSampling::ReportPendingSaveError() noexcept {
    if (!PendingSaveError_) return;
    std::exception_ptr error = PendingSaveError_;
    PendingSaveError_ = nullptr;
    if (List_.Ending && List_.Ending()) return;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        ReportException();
    }
}

void TInterfaceSampling::Refresh(const TInterfaceTable& table, std::vector<std::uint32_t>& accepted) {
    RefreshRows(table);
    accepted.clear();
    for (const TAcceptedRow& row : Accepted_) accepted.push_back(row.Pos);
    ReportPendingSaveError();
}

// --- Rates, sleep and resume ---------------------------------------------------------------------------

void TInterfaceSampling::Suspending() {
    Suspended_ = true;
    SuspendedAt_ = Clock().NowMicroseconds();
}

void TInterfaceSampling::Resumed() {
    Suspended_ = false;
    Snapshot_.StartCounterEpoch();
}

TInterfaceSampling::TRateSpan TInterfaceSampling::NextRateSpan(const TInterfaceTable& table) {
    // A sleep announced without a resume (one that failed, say) ends when a rate could not have
    // been measured over it anyway.
    if (Suspended_ && table.ReadTime > SuspendedAt_ && table.ReadTime - SuspendedAt_ > kMaxRateSpanUs)
        Suspended_ = false;
    const bool sameEpoch = table.Epoch == LastEpoch_ && table.Epoch == Snapshot_.CounterEpoch();
    TRateSpan span;
    if (LastReadTime_ && table.ReadTime == *LastReadTime_ && table.Epoch == LastEpoch_) {
        span.Keep = true;  // the same reading again: nothing new to measure
    } else if (LastReadTime_ && sameEpoch && !Suspended_ && table.ReadTime > *LastReadTime_ &&
               table.ReadTime - *LastReadTime_ <= kMaxRateSpanUs) {
        span.ElapsedUs = table.ReadTime - *LastReadTime_;
    }
    LastReadTime_ = table.ReadTime;
    LastEpoch_ = table.Epoch;
    return span;
}

void TInterfaceSampling::SumRates(TInterfaceEntry* all, bool keep) {
    std::uint64_t recv = 0;
    std::uint64_t sent = 0;
    for (std::size_t pos = 1; pos < List_.Items_.size(); ++pos) {
        TInterfaceEntry& e = *List_.Items_[pos];
        // Two rows of one key take turns in its counters: no rate comes from them while that
        // lasts, nor in the pass after it.
        const bool repeated = e.RepeatedPass != 0 && Pass_ - e.RepeatedPass <= 1;
        if ((e.MeasuredPass != Pass_ && !keep) || repeated) {
            e.RecvRate = 0;
            e.SentRate = 0;
        }
        recv = SaturatingAdd(recv, e.RecvRate);
        sent = SaturatingAdd(sent, e.SentRate);
    }
    if (all == nullptr) return;
    all->RecvRate = std::min(recv, kMaxRate);
    all->SentRate = std::min(sent, kMaxRate);
}

// --- The sampling pass ---------------------------------------------------------------------------------

void TInterfaceSampling::Sample(bool excludeSvc) {
    {
        TSnapshotPass pass(Snapshot_);  // the busy flag and the snapshot, until the end of this block
        const TInterfaceTable& table = Snapshot_.Table();
        RefreshRows(table);

        if (NlmCounter_ > kNlmCounterLast || NlmCounter_ == kNlmCounterStart) {
            NlmCounter_ = 0;
            if (Connectivity_ != nullptr) Connectivity_->Refresh();
        } else {
            ++NlmCounter_;
        }
        const bool connectivityPass = NlmCounter_ == 0;
        ++Pass_;
        const TRateSpan span = NextRateSpan(table);

        bool allDown = true;
        bool anyReceived = false;
        bool anySent = false;
        bool anyInternet = false;
        std::uint64_t recvSum = 0;
        std::uint64_t sentSum = 0;
        // Entries found by the refresh are still there unless one was freed since (a removal, or
        // whatever the change handler did); then they are looked up again.
        const bool entriesValid = AcceptedGeneration_ == List_.Generation_;
        for (const TAcceptedRow& accepted : Accepted_) {
            const TMibIfRow2& row = table.Table[accepted.Pos];
            TInterfaceEntry* entry = entriesValid ? accepted.Entry : List_.FindGuid(row.InterfaceGuid);
            if (entry == nullptr) continue;
            const TIntfCounters c = ReadCounters(row, recvSum, sentSum);
            if (entry->MeasuredPass == Pass_) entry->RepeatedPass = Pass_;
            // The rates follow the amounts the tips show: the unicast-based counters.
            if (!span.Keep) {
                entry->RecvRate = TransferRate(entry->RecvUnicast, c.RecvUnicast, span.ElapsedUs);
                entry->SentRate = TransferRate(entry->SentUnicast, c.SentUnicast, span.ElapsedUs);
            }
            entry->MeasuredPass = Pass_;
            // Any difference counts, a falling counter too.
            if (excludeSvc) {
                entry->Received = entry->RecvUnicast != c.RecvUnicast;
                entry->Sent = entry->SentUnicast != c.SentUnicast;
            } else {
                entry->Received = entry->RecvTotal != c.RecvTotal;
                entry->Sent = entry->SentTotal != c.SentTotal;
            }
            entry->RecvUnicast = c.RecvUnicast;
            entry->SentUnicast = c.SentUnicast;
            entry->RecvTotal = c.RecvTotal;
            entry->SentTotal = c.SentTotal;
            entry->LinkSpeed = row.ReceiveLinkSpeed;
            entry->LinkState = LinkStateOf(row.OperStatus);
            if (connectivityPass) entry->Internet = Connectivity_ != nullptr && Connectivity_->IsInternetUpper(entry->Key);
            if (entry->LinkState == kLinkUp) allDown = false;
            anyReceived = anyReceived || entry->Received;
            anySent = anySent || entry->Sent;
            anyInternet = anyInternet || entry->Internet;
        }

        int index = -1;
        TInterfaceEntry* all = List_.FindUpper(AllKey(), index);
        SumRates(all, span.Keep);
        if (all != nullptr) {
            all->Received = anyReceived;
            all->Sent = anySent;
            all->Internet = anyInternet;
            all->RecvUnicast = recvSum;
            all->SentUnicast = sentSum;
            all->LinkState = allDown ? kLinkDown : kLinkUp;
        }
    }
    // Shown after the pass has let go of the snapshot; the entries already show what they should.
    ReportPendingSaveError();
}

}  // namespace pv
