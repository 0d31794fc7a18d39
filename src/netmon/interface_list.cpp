/*
 * Owns the interface entries in a vector, alongside a parallel vector of upper-cased keys, a hash
 * index from upper-case key to first position, and a GUID index for keys that parse as GUIDs.
 * Append is the only path that fills all four. Remove and Clear free entries through the removal
 * handler and bump Generation_, which the sampling pass compares to tell whether its cached entry
 * pointers still hold. Stored settings are loaded before an entry is appended, and Remove saves
 * them before freeing.
 */
#include "netmon/interface_list.h"

#include "settings/ini_document.h"
#include "base/text.h"

namespace pv {

// Parts that are empty after trimming are ignored, but kept parts are used untrimmed. Alias
// "Wi-Fi" with description "Adapter" gives "Wi-Fi (Adapter)"; with neither part the result is
// empty.
std::u16string IntfCaption(const TInterfaceEntry& e) {
    std::u16string caption;
    if (!TrimText(e.Alias).empty()) caption = e.Alias;
    if (!TrimText(e.Description).empty()) {
        if (caption.empty()) {
            caption = e.Description;
        } else {
            caption += u" (";
            caption += e.Description;
            caption += u')';
        }
    }
    return caption;
}

TInterfaceList::TInterfaceList(TTableSnapshot& snapshot, TConnectivityMap* connectivity)
    : Sampling_(*this, snapshot, connectivity) {}

TInterfaceList::~TInterfaceList() noexcept { Clear(); }

void TInterfaceList::Reset() {
    Clear();
    AddAll();
}

TInterfaceEntry* TInterfaceList::Append(std::unique_ptr<TInterfaceEntry> entry) {
    TInterfaceEntry* raw = entry.get();
    UpperKeys_.push_back(UpperCaseText(raw->Key));
    Items_.push_back(std::move(entry));
    Index_.emplace(UpperKeys_.back(), Items_.size() - 1);  // an earlier entry with the key keeps it
    if (const auto guid = GuidFromKey(UpperKeys_.back())) GuidIndex_.Insert(*guid, Items_.size() - 1);
    // The handler runs after both indexes hold the entry, so it can already find the entry by key.
    if (OnEntryAdded) OnEntryAdded(*raw);
    return raw;
}

TInterfaceEntry* TInterfaceList::AddAll() {
    auto entry = std::make_unique<TInterfaceEntry>();
    entry->Key = kAllIntfsKey;
    entry->OwnIcon = true;
    entry->IconSet = kAllDefaultIconSet;
    entry->InetIcon = true;
    // Settings are loaded before Append, so the added-entry handler sees the stored icon choices.
    LoadIntf(*entry, true);
    return Append(std::move(entry));
}

TInterfaceEntry* TInterfaceList::AddIntf(const TMibIfRow2& row) {
    // Upper-casing here makes the key match what GuidFromKey parses, so the entry also lands in
    // the GUID index.
    return AddIntfKeyed(row, UpperCaseText(GuidToString(row.InterfaceGuid)));
}

TInterfaceEntry* TInterfaceList::AddIntfKeyed(const TMibIfRow2& row, const std::u16string& key) {
    auto entry = std::make_unique<TInterfaceEntry>();
    entry->Key = key;
    entry->Alias = IfString(row.Alias);
    entry->Description = IfString(row.Description);
    entry->OwnIcon = false;
    entry->IconSet = kIntfDefaultIconSet;
    entry->InetIcon = true;
    // The row's current counters, so that the first pass finds no change.
    const TIntfCounters c = ReadCounters(row);
    entry->RecvUnicast = c.RecvUnicast;
    entry->SentUnicast = c.SentUnicast;
    entry->RecvTotal = c.RecvTotal;
    entry->SentTotal = c.SentTotal;
    entry->LinkState = LinkStateOf(row.OperStatus);
    LoadIntf(*entry, false);
    return Append(std::move(entry));
}

void TInterfaceList::FreeEntry(TInterfaceEntry& entry) noexcept {
    if (!OnEntryRemoved) return;
    try {
        OnEntryRemoved(entry);
    } catch (...) {
        // The entry goes all the same.
    }
}

void TInterfaceList::RebuildIndex() {
    Index_.clear();
    GuidIndex_.Clear();
    for (std::size_t i = 0; i < UpperKeys_.size(); ++i) {
        Index_.emplace(UpperKeys_[i], i);
        if (const auto guid = GuidFromKey(UpperKeys_[i])) GuidIndex_.Insert(*guid, i);
    }
}

void TInterfaceList::Remove(std::u16string_view key) {
    int index = -1;
    TInterfaceEntry* entry = FindIndex(key, index);
    if (entry == nullptr) return;
    Store_.SaveIfChanged(*entry);  // an error leaves the entry where it is
    // The set holds raw pointers, so the entry leaves it before being freed.
    PendingRemoval_.erase(entry);
    // This is bumped before the free, so the sampling pass treats its cached pointers as stale and
    // looks entries up again.
    ++Generation_;
    FreeEntry(*entry);
    Items_.erase(Items_.begin() + index);
    UpperKeys_.erase(UpperKeys_.begin() + index);
    // Every later position shifts down by one, so both indexes are rebuilt rather than patched;
    // this costs linear time per removal.
    RebuildIndex();
}

void TInterfaceList::Clear() noexcept {
    PendingRemoval_.clear();
    ++Generation_;
    // Freeing last first keeps the all-interfaces entry at index 0 in the list while the others'
    // handlers run.
    while (!Items_.empty()) {
        FreeEntry(*Items_.back());
        Items_.pop_back();
    }
    UpperKeys_.clear();
    Index_.clear();
    GuidIndex_.Clear();
}

bool TInterfaceList::Next(int& index, TInterfaceEntry*& entry) const {
    entry = nullptr;
    if (index < 0 || index >= Count()) return false;
    entry = Items_[static_cast<std::size_t>(index)].get();
    ++index;
    return true;
}

TInterfaceEntry* TInterfaceList::ByIndex(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return Items_[static_cast<std::size_t>(index)].get();
}

TInterfaceEntry* TInterfaceList::FindUpper(const std::u16string& upperKey, int& index) const {
    const auto it = Index_.find(upperKey);
    if (it == Index_.end()) {
        index = -1;
        return nullptr;
    }
    // With duplicate keys only the first position is indexed, so later duplicates are reachable by
    // position but not by key.
    index = static_cast<int>(it->second);
    return Items_[it->second].get();
}

TInterfaceEntry* TInterfaceList::FindGuid(const TGuid& guid) const {
    const std::size_t* pos = GuidIndex_.Find(guid);
    return pos != nullptr ? Items_[*pos].get() : nullptr;
}

TInterfaceEntry* TInterfaceList::FindIndex(std::u16string_view key, int& index) const {
    return FindUpper(UpperCaseText(key), index);
}

TInterfaceEntry* TInterfaceList::Find(std::u16string_view key) const {
    int index = -1;
    return FindIndex(key, index);
}

bool TInterfaceList::RemovalPending(const TInterfaceEntry& entry) const { return PendingRemoval_.count(&entry) != 0; }

}  // namespace pv
