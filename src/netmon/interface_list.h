#pragma once
// The interface list: one record per monitored network interface plus the all-interfaces entry at
// index 0, each owning its tray icon; the per-interface settings in "PvoIntfs.ini"; discovery of
// the interfaces from the interface table snapshot and the registry, and the sampling pass that
// sets every entry's activity once per tick.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "netmon/connectivity_map.h"
#include "netmon/guid_map.h"
#include "netmon/interface_table.h"
#include "netmon/kept_store.h"
#include "platform/files.h"
#include "settings/ini_document.h"

namespace pv {

inline constexpr char16_t kAllIntfsKey[] = u"{PULSIVO-ALL}";
inline constexpr char16_t kIntfsFileName[] = u"PvoIntfs.ini";
inline constexpr char16_t kIniOwnIcon[] = u"OwnIcon";
inline constexpr char16_t kIniInetIcon[] = u"InetIcon";
inline constexpr char16_t kIniIconSet[] = u"IconSet";
inline constexpr char16_t kAllDefaultIconSet[] = u"Default1";
inline constexpr char16_t kIntfDefaultIconSet[] = u"Default2";
// Under HKEY_LOCAL_MACHINE: one subkey per interface bound to TCP/IP, named by its GUID.
inline constexpr char16_t kTcpipInterfacesKey[] = u"SYSTEM\\CurrentControlSet\\services\\Tcpip\\Parameters\\Interfaces";

inline constexpr std::int32_t kLinkUp = 1;
inline constexpr std::int32_t kLinkDown = 2;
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

// One monitored interface, or the all-interfaces entry.
struct TInterfaceEntry {
    std::u16string Key;  // upper-case GUID text in braces, or kAllIntfsKey; never changed
    std::u16string Alias;
    std::u16string Description;
    bool OwnIcon = false;
    bool FallbackIcon = false;  // run-time state of the all-interfaces entry; never stored
    std::u16string IconSet;
    std::uint64_t RecvUnicast = 0;
    std::uint64_t SentUnicast = 0;
    std::uint64_t RecvTotal = 0;
    std::uint64_t SentTotal = 0;
    bool Received = false;
    bool Sent = false;
    std::int32_t LinkState = 0;  // kLinkUp, kLinkDown; 0 before the first pass
    std::uint64_t LinkSpeed = 0;
    bool Internet = false;
    bool InetIcon = false;
    bool Present = false;  // work mark of one refresh
    // Bytes per second of RecvUnicast and SentUnicast between the last two table reads (0 when
    // they could not be measured); for the all-interfaces entry, the sums over the interfaces.
    std::uint64_t RecvRate = 0;
    std::uint64_t SentRate = 0;
    // Work marks of the sampling pass: the last pass that measured the entry, and the last one in
    // which two rows of the table held its key.
    std::uint64_t MeasuredPass = 0;
    std::uint64_t RepeatedPass = 0;
};

// An entry's name as lists and tips show it: "alias (description)", or whichever of the two it has.
std::u16string IntfCaption(const TInterfaceEntry& entry);

// The counters of one row by the counter choice.
struct TIntfCounters {
    std::uint64_t RecvUnicast = 0;
    std::uint64_t SentUnicast = 0;
    std::uint64_t RecvTotal = 0;
    std::uint64_t SentTotal = 0;
};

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

    // --- Per-interface settings ("PvoIntfs.ini" in the data folder) ------------------------------
    // The list keeps the file as last read, and reads it again only when its stamp (last write and
    // size) or its path changed since: an interface that comes or goes costs the same whether the
    // file holds ten sections or thousands, and an edit made with another program is still seen.
    // Reads the entry's three stored choices; creates nothing.
    void LoadIntf(TInterfaceEntry& entry, bool isAll);
    // Rewrites the file with the entry's choices (read afresh from the disk, so that nothing written
    // meanwhile is lost); throws EFileError when it cannot be read or written.
    void SaveIntf(const TInterfaceEntry& entry);
    // Rewrites the file once with the choices of every entry, in list order.
    void SaveAll();
    // The keys the file has a section for (the first of each name), in upper case: every interface
    // ever seen, and any other name the file holds.
    std::vector<std::u16string> StoredKeys();
    // Changes whenever the file is read anew (its key set may then differ from StoredKeys' last
    // answer); a section the program adds for an entry of the list leaves it as it is.
    std::uint64_t StoreGeneration();
    // Whether the file had a section of the key when it was last read or added to (no new look).
    bool StoreHasKey(std::u16string_view key) const { return Store_.HasSection(key); }
    static std::u16string IntfsFilePath();
    // Takes the entry's three choices from a loaded file (the defaults where they are missing).
    static void LoadFrom(const TIniDocument& store, TInterfaceEntry& entry, bool isAll);

    // --- Discovery and sampling --------------------------------------------------------------------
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

    // --- Sleep and resume ------------------------------------------------------------------------------
    // The computer is about to sleep: until it resumes, no rate is measured (a table read just
    // after the wake-up would be compared with one from before the sleep).
    void Suspending();
    // The computer resumed: a new counter epoch begins, and rates are measured again between the
    // tables read in it.
    void Resumed();
    bool Suspended() const { return Suspended_; }

    // --- State ---------------------------------------------------------------------------------------
    const std::unordered_set<std::u16string>& TcpipKeys() const { return TcpipKeys_; }
    // Upper-case keys of the table seen by the last refresh.
    std::vector<std::u16string> TableKeys() const;
    std::int32_t NlmCounter() const { return NlmCounter_; }
    // An entry whose removal waits because its settings could not be saved.
    bool RemovalPending(const TInterfaceEntry& entry) const;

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
    TInterfaceEntry* Append(std::unique_ptr<TInterfaceEntry> entry);
    // With the choices of the kept file: reads the file only when it changed.
    TInterfaceEntry* AddIntfKeyed(const TMibIfRow2& row, const std::u16string& key);
    void FreeEntry(TInterfaceEntry& entry) noexcept;
    void RebuildIndex();
    // Lookup by a key already in upper case: the hash index, no case mapping.
    TInterfaceEntry* FindUpper(const std::u16string& upperKey, int& index) const;
    // Lookup of a row's key by its GUID.
    TInterfaceEntry* FindGuid(const TGuid& guid) const;
    void SaveSucceeded() { SaveFailureShown_ = false; }
    // Reads the file again when its stamp or path differs from the ones the kept copy was read
    // with. False when the file exists but could not be read: the copy is then empty and is read
    // again next time.
    bool UpdateStore();
    // The save of a leaving entry: nothing when the file holds its choices already, else SaveIntf.
    void SaveIfChanged(const TInterfaceEntry& entry);
    // The save of an entry that has no section yet, when the kept copy is current: the file's bytes
    // with the section after them. False, with nothing written, where only a rewrite will do.
    bool AppendIntf(const std::u16string& path, const TInterfaceEntry& entry);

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
        TInterfaceEntry* Entry = nullptr;  // valid while Generation_ is unchanged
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

    TTableSnapshot& Snapshot_;
    TConnectivityMap* const Connectivity_;
    std::vector<std::unique_ptr<TInterfaceEntry>> Items_;
    std::vector<std::u16string> UpperKeys_;                    // UpperCaseText of each key, parallel to Items_
    std::unordered_map<std::u16string, std::size_t> Index_;  // upper-case key -> first position
    // The same index for the keys that are GUIDs in the registry form: the rows' lookups.
    TGuidMap<std::size_t> GuidIndex_;
    std::unordered_set<std::u16string> TcpipKeys_;
    TGuidMap<bool> TcpipGuids_;  // the TcpipKeys that are GUIDs in the registry form
    // The table's keys as last seen, each with the number of the walk that saw it last (which also
    // finds a key held by two rows in one walk).
    TGuidMap<std::uint64_t> TableKeys_;
    std::uint64_t KeyWalk_ = 0;
    std::int32_t NlmCounter_ = kNlmCounterStart;

    std::uint64_t Pass_ = 0;                    // sampling passes so far
    std::optional<std::uint64_t> LastReadTime_;  // of the table the previous pass sampled
    std::uint32_t LastEpoch_ = 0;
    bool Suspended_ = false;
    std::uint64_t SuspendedAt_ = 0;  // the steady clock when the sleep was announced

    std::vector<TRowInfo> RowInfo_;        // reused between passes
    std::vector<TAcceptedRow> Accepted_;  // reused between passes
    std::uint64_t AcceptedGeneration_ = 0;
    std::uint64_t Generation_ = 0;  // counts the entries ever freed
    std::vector<std::u16string> Noted_;

    TKeptStore Store_;  // "PvoIntfs.ini" as last read
    std::u16string StorePath_;
    std::optional<TFileStamp> StoreStamp_;  // taken before the read; none for an absent file
    bool StoreCurrent_ = false;  // Store_ is the file as it was at StoreStamp_
    std::uint64_t StoreHash_ = 0;  // of the bytes Store_ was made from
    std::uint64_t StoreReads_ = 0;  // how often Store_ was made from the file

    // Entries whose settings could not be saved when their interface went away.
    std::unordered_set<const TInterfaceEntry*> PendingRemoval_;
    // A failed save was shown; the next one is shown only after a save succeeded.
    bool SaveFailureShown_ = false;
    std::exception_ptr PendingSaveError_;
};

}  // namespace pv
