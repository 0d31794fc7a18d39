// Discovery and sampling: which rows of the interface table are monitored, reconciling the entries
// with the table, and the pass that sets every entry's activity and the all-interfaces aggregate.
//
// The pass is linear in the number of rows: every row's key is formatted once per pass into a
// reused string, and every lookup goes through a hash index by upper-case key. A row's key is the
// GUID's registry form, whose letters are already upper case, so it needs no case mapping.
#include <algorithm>
#include <optional>

#include "netmon/u_netintf.h"
#include "netmon/u_nlm.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "settings/u_common.h"
#include "settings/u_ini.h"
#include "timing/u_timer.h"

namespace pv {

namespace {

void AppendHex(std::u16string& out, std::uint64_t value, int digits) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (i * 4)) & 0xF];
}

// GuidToString into an existing string, keeping its buffer.
void FormatGuid(const TGuid& g, std::u16string& out) {
    out.clear();
    out += u'{';
    AppendHex(out, g.Data1, 8);
    out += u'-';
    AppendHex(out, g.Data2, 4);
    out += u'-';
    AppendHex(out, g.Data3, 4);
    out += u'-';
    AppendHex(out, g.Data4[0], 2);
    AppendHex(out, g.Data4[1], 2);
    out += u'-';
    for (int i = 2; i < 8; ++i) AppendHex(out, g.Data4[static_cast<std::size_t>(i)], 2);
    out += u'}';
}

std::size_t RowCount(const TOwnIfTable2& table) {
    return std::min<std::size_t>(table.NumEntries, table.Table.size());
}

const std::u16string& AllKey() {
    static const std::u16string key(kAllIntfsKey);
    return key;
}

}  // namespace

// --- Counters, link state, filter ----------------------------------------------------------------

TIntfCounters TMyIntfs::ReadCounters(const TMibIfRow2& row) {
    TIntfCounters c;
    const bool noRecvKinds = row.InUcastOctets == 0 && row.InMulticastOctets == 0 && row.InBroadcastOctets == 0;
    const bool noSentKinds = row.OutUcastOctets == 0 && row.OutMulticastOctets == 0 && row.OutBroadcastOctets == 0;
    c.RecvUnicast = noRecvKinds ? row.InOctets : row.InUcastOctets;
    c.SentUnicast = noSentKinds ? row.OutOctets : row.OutUcastOctets;
    c.RecvTotal = row.InOctets;
    c.SentTotal = row.OutOctets;
    return c;
}

TIntfCounters TMyIntfs::ReadCounters(const TMibIfRow2& row, std::uint64_t& recvSum, std::uint64_t& sentSum) {
    const TIntfCounters c = ReadCounters(row);
    recvSum += c.RecvUnicast;  // unsigned: wraps
    sentSum += c.SentUnicast;
    return c;
}

bool TMyIntfs::SkipKeyed(const TMibIfRow2& row, const std::u16string& key) const {
    if (row.Type == kIfTypeSoftwareLoopback) return true;
    if (row.MediaConnectState == kMediaConnectStateUnknown) return true;
    if (TcpipKeys_.empty()) {
        return (row.InterfaceAndOperStatusFlags & kIfFlagFilterInterface) != 0 ||
               (row.InterfaceAndOperStatusFlags & kIfFlagHardwareInterface) == 0;
    }
    return TcpipKeys_.count(key) == 0;
}

bool TMyIntfs::Skip(const TMibIfRow2& row) const {
    std::u16string key;
    FormatGuid(row.InterfaceGuid, key);
    return SkipKeyed(row, key);
}

// --- Registry and table keys -----------------------------------------------------------------------

void TMyIntfs::ReadTcpipKeys() {
    try {
        std::vector<std::u16string> names;
        if (!RegistryReader().SubkeyNames(kTcpipInterfacesKey, names)) return;  // keeps what it had
        TcpipKeys_.clear();
        for (const std::u16string& name : names) TcpipKeys_.insert(UpperCaseText(name));
    } catch (const std::exception&) {
        // A failing read ends silently.
    }
}

void TMyIntfs::ComputeRowKeys(const TOwnIfTable2& table) {
    const std::size_t rows = RowCount(table);
    if (RowKeys_.size() < rows) RowKeys_.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) FormatGuid(table.Table[i].InterfaceGuid, RowKeys_[i]);
}

bool TMyIntfs::TableChangedKeys(std::size_t rows) {
    ++KeyWalk_;
    bool changed = false;
    bool repeated = false;  // a key held by more than one row
    for (std::size_t i = 0; i < rows; ++i) {
        const auto it = TableKeys_.find(RowKeys_[i]);
        if (it == TableKeys_.end()) {
            changed = true;
            continue;
        }
        if (it->second == KeyWalk_) repeated = true;
        it->second = KeyWalk_;
    }
    if (!changed && TableKeys_.size() != rows) changed = true;
    // When neither happened the rows hold exactly the keys held already: nothing to replace.
    if (changed || repeated) {
        TableKeys_.clear();
        for (std::size_t i = 0; i < rows; ++i) TableKeys_.emplace(RowKeys_[i], KeyWalk_);
    }
    return changed;
}

bool TMyIntfs::TableChanged(const TOwnIfTable2& table) {
    ComputeRowKeys(table);
    return TableChangedKeys(RowCount(table));
}

std::vector<std::u16string> TMyIntfs::TableKeys() const {
    std::vector<std::u16string> keys;
    keys.reserve(TableKeys_.size());
    for (const auto& item : TableKeys_) keys.push_back(item.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// --- Reconciliation ------------------------------------------------------------------------------------

void TMyIntfs::RefreshKeyed(const TOwnIfTable2& table, std::vector<std::uint32_t>& accepted) {
    const std::size_t rows = RowCount(table);
    if (TableChangedKeys(rows)) ReadTcpipKeys();

    bool changed = false;
    accepted.clear();
    std::optional<TIniDocument> store;  // read once, when the first new interface needs it
    for (std::size_t i = 0; i < rows; ++i) {
        const TMibIfRow2& row = table.Table[i];
        const std::u16string& key = RowKeys_[i];
        if (SkipKeyed(row, key)) continue;
        accepted.push_back(static_cast<std::uint32_t>(i));
        int index = -1;
        TNetIntf* entry = FindUpper(key, index);
        if (entry == nullptr) {
            changed = true;
            if (!store) {
                store.emplace();
                store->LoadFromFile(IntfsFilePath());
            }
            entry = AddIntfKeyed(row, key, *store);
        }
        entry->Present = true;
    }

    Noted_.clear();
    for (std::size_t pos = Items_.size(); pos-- > 1;) {
        TNetIntf& entry = *Items_[pos];
        if (entry.Present) {
            entry.Present = false;
        } else {
            Noted_.push_back(entry.Key);
        }
    }

    PendingRemoval_.clear();
    for (const std::u16string& key : Noted_) {
        try {
            Remove(key);
            changed = true;
        } catch (const EError&) {
            // The settings could not be saved: the entry stays, with its settings, and is tried
            // again on the next pass. Its interface is gone, so it shows the link down.
            int index = -1;
            if (TNetIntf* entry = FindUpper(key, index)) {
                entry->Received = false;
                entry->Sent = false;
                entry->LinkState = kLinkDown;
                PendingRemoval_.insert(entry);
            }
            if (!SaveFailureShown_) {
                SaveFailureShown_ = true;
                PendingSaveError_ = std::current_exception();
            }
        }
    }

    if (changed && OnChange) OnChange(*this);
}

void TMyIntfs::ReportPendingSaveError() noexcept {
    if (!PendingSaveError_) return;
    std::exception_ptr error = PendingSaveError_;
    PendingSaveError_ = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        ReportException();
    }
}

void TMyIntfs::Refresh(const TOwnIfTable2& table, std::vector<std::uint32_t>& accepted) {
    ComputeRowKeys(table);
    RefreshKeyed(table, accepted);
    ReportPendingSaveError();
}

// --- The sampling pass ---------------------------------------------------------------------------------

void TMyIntfs::Sample(bool excludeSvc) {
    {
        TSnapshotPass pass;  // the busy flag and the snapshot, until the end of this block
        const TOwnIfTable2& table = Snapshot();
        ComputeRowKeys(table);
        RefreshKeyed(table, Accepted_);

        if (NlmCounter_ > kNlmCounterLast || NlmCounter_ == kNlmCounterStart) {
            NlmCounter_ = 0;
            if (NLM) NLM->Refresh();
        } else {
            ++NlmCounter_;
        }
        const bool connectivityPass = NlmCounter_ == 0;

        bool allDown = true;
        bool anyReceived = false;
        bool anySent = false;
        bool anyInternet = false;
        std::uint64_t recvSum = 0;
        std::uint64_t sentSum = 0;
        for (const std::uint32_t pos : Accepted_) {
            int index = -1;
            TNetIntf* entry = FindUpper(RowKeys_[pos], index);
            if (entry == nullptr) continue;
            const TMibIfRow2& row = table.Table[pos];
            const TIntfCounters c = ReadCounters(row, recvSum, sentSum);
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
            if (connectivityPass) entry->Internet = NLM != nullptr && NLM->IsInternetUpper(entry->Key);
            if (entry->LinkState == kLinkUp) allDown = false;
            anyReceived = anyReceived || entry->Received;
            anySent = anySent || entry->Sent;
            anyInternet = anyInternet || entry->Internet;
        }

        int index = -1;
        if (TNetIntf* all = FindUpper(AllKey(), index)) {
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
