#pragma once
// The interface list: one record per monitored network interface plus the all-interfaces entry at
// index 0, in their order, each owning its tray icon. The per-interface settings ("PvoIntfs.ini")
// and the sampling pass that discovers the interfaces and sets every entry's activity once per
// tick are parts of their own (interface_store.h, interface_sampling.h) that the list uses.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "netmon/connectivity_map.h"
#include "netmon/guid_map.h"
#include "netmon/interface_entry.h"
#include "netmon/interface_sampling.h"
#include "netmon/interface_store.h"
#include "netmon/interface_table.h"
#include "settings/ini_document.h"

namespace pv {

// An entry's name as lists and tips show it: "alias (description)", or whichever of the two it has.
std::u16string IntfCaption(const TInterfaceEntry& entry);

class TInterfaceList {
public:
    using TChangeEvent = std::function<void(TInterfaceList&)>;
    using TEntryEvent = std::function<void(TInterfaceEntry&)>;

    // The list samples the snapshot, and takes the interfaces' internet flags from the connectivity
    // map when there is one. Both outlive the list.
    TInterfaceList(TTableSnapshot& snapshot, TConnectivityMap* connectivity);
    // Hides and frees every tray icon and record. Nothing is saved here: the owner calls SaveAll
    // first, inside its error handling.
    ~TInterfaceList() noexcept;
    TInterfaceList(const TInterfaceList&) = delete;
    TInterfaceList& operator=(const TInterfaceList&) = delete;

    // --- The list ------------------------------------------------------------------------------
    // Clear, then AddAll.
    void Reset();
    // Creates the all-interfaces entry with its stored settings and appends it.
    TInterfaceEntry* AddAll();
    // Creates an interface entry from a table row with its stored settings and appends it.
    TInterfaceEntry* AddIntf(const TMibIfRow2& row);
    // Saves the entry of the key (unless the file holds its choices already), hides and frees its
    // tray icon and removes it. Nothing happens when no entry has the key. When the save fails the
    // error propagates and the entry stays.
    void Remove(std::u16string_view key);
    // Hides and frees every tray icon and record, last first. Nothing is saved.
    void Clear() noexcept;
    // Iteration: the entry at index and true (index advanced), or none and false at the end.
    bool Next(int& index, TInterfaceEntry*& entry) const;
    TInterfaceEntry* ByIndex(int index) const;
    // The first entry whose key equals the given key without regard to case, and its position
    // (-1 when none).
    TInterfaceEntry* FindIndex(std::u16string_view key, int& index) const;
    TInterfaceEntry* Find(std::u16string_view key) const;
    int Count() const { return static_cast<int>(Items_.size()); }
    // An entry whose removal waits because its settings could not be saved.
    bool RemovalPending(const TInterfaceEntry& entry) const;

    // --- Per-interface settings (TInterfaceStore) -------------------------------------------------
    void LoadIntf(TInterfaceEntry& entry, bool isAll) { Store_.Load(entry, isAll); }
    void SaveIntf(const TInterfaceEntry& entry) { Store_.Save(entry); }
    // Rewrites the file once with the choices of every entry, in list order.
    void SaveAll() { Store_.SaveAll(Items_); }
    std::vector<std::u16string> StoredKeys() { return Store_.Keys(); }
    std::uint64_t StoreGeneration() { return Store_.Generation(); }
    bool StoreHasKey(std::u16string_view key) const { return Store_.HasKey(key); }
    static std::u16string IntfsFilePath() { return TInterfaceStore::FilePath(); }
    static void LoadFrom(const TIniDocument& store, TInterfaceEntry& entry, bool isAll) {
        ReadChoices(store, entry, isAll);
    }

    // --- Discovery and sampling (TInterfaceSampling) ----------------------------------------------
    void Sample(bool excludeSvc) { Sampling_.Sample(excludeSvc); }
    void Refresh(const TInterfaceTable& table, std::vector<std::uint32_t>& accepted) {
        Sampling_.Refresh(table, accepted);
    }
    bool TableChanged(const TInterfaceTable& table) { return Sampling_.TableChanged(table); }
    void ReadTcpipKeys() { Sampling_.ReadTcpipKeys(); }
    bool Skip(const TMibIfRow2& row) const { return Sampling_.Skip(row); }
    static TIntfCounters ReadCounters(const TMibIfRow2& row) { return TInterfaceSampling::ReadCounters(row); }
    static TIntfCounters ReadCounters(const TMibIfRow2& row, std::uint64_t& recvSum, std::uint64_t& sentSum) {
        return TInterfaceSampling::ReadCounters(row, recvSum, sentSum);
    }
    static std::int32_t LinkStateOf(std::uint32_t operStatus) { return TInterfaceSampling::LinkStateOf(operStatus); }
    void Suspending() { Sampling_.Suspending(); }
    void Resumed() { Sampling_.Resumed(); }
    bool Suspended() const { return Sampling_.Suspended(); }
    const std::unordered_set<std::u16string>& TcpipKeys() const { return Sampling_.TcpipKeys(); }
    std::vector<std::u16string> TableKeys() const { return Sampling_.TableKeys(); }
    std::int32_t NlmCounter() const { return Sampling_.NlmCounter(); }

    TChangeEvent OnChange;
    // An entry joined the list (the program gives it its tray icon).
    TEntryEvent OnEntryAdded;
    // An entry is about to leave the list, still in it (the program frees its icon). Whatever the
    // handler throws is dropped: the entry goes all the same.
    TEntryEvent OnEntryRemoved;
    // Whether the program is ending. A pass asks it before it shows a save's error: the handlers
    // above may run a nested message loop (a shell call) in which the session ended, and then no
    // box may hold up the end.
    std::function<bool()> Ending;

private:
    // The pass reconciles the entries with the table: it looks rows up by GUID, adds and removes
    // entries, and marks the ones whose removal waits.
    friend class TInterfaceSampling;

    TInterfaceEntry* Append(std::unique_ptr<TInterfaceEntry> entry);
    // With the choices of the kept file: reads the file only when it changed.
    TInterfaceEntry* AddIntfKeyed(const TMibIfRow2& row, const std::u16string& key);
    void FreeEntry(TInterfaceEntry& entry) noexcept;
    void RebuildIndex();
    // Lookup by a key already in upper case: the hash index, no case mapping.
    TInterfaceEntry* FindUpper(const std::u16string& upperKey, int& index) const;
    // Lookup of a row's key by its GUID.
    TInterfaceEntry* FindGuid(const TGuid& guid) const;

    std::vector<std::unique_ptr<TInterfaceEntry>> Items_;
    std::vector<std::u16string> UpperKeys_;                  // UpperCaseText of each key, parallel to Items_
    std::unordered_map<std::u16string, std::size_t> Index_;  // upper-case key -> first position
    // The same index for the keys that are GUIDs in the registry form: the rows' lookups.
    TGuidMap<std::size_t> GuidIndex_;
    std::uint64_t Generation_ = 0;  // counts the entries ever freed
    // Entries whose settings could not be saved when their interface went away.
    std::unordered_set<const TInterfaceEntry*> PendingRemoval_;

    TInterfaceStore Store_;
    TInterfaceSampling Sampling_;
};

}  // namespace pv
