#pragma once
// The per-interface settings: three choices per entry in "PvoIntfs.ini" in the data folder, one
// section per key.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netmon/interface_entry.h"
#include "netmon/kept_store.h"
#include "platform/files.h"

namespace pv {

inline constexpr char16_t kIntfsFileName[] = u"PvoIntfs.ini";
inline constexpr char16_t kIniOwnIcon[] = u"OwnIcon";
inline constexpr char16_t kIniInetIcon[] = u"InetIcon";
inline constexpr char16_t kIniIconSet[] = u"IconSet";

// The store keeps the file as last read, and reads it again only when its stamp (last write and
// size) or its path changed since: an interface that comes or goes costs the same whether the file
// holds ten sections or thousands, and an edit made with another program is still seen.
class TInterfaceStore {
public:
    static std::u16string FilePath();

    // Reads the entry's three stored choices; creates nothing.
    void Load(TInterfaceEntry& entry, bool isAll);
    // Rewrites the file with the entry's choices (read afresh from the disk, so that nothing written
    // meanwhile is lost); throws EFileError when it cannot be read or written.
    void Save(const TInterfaceEntry& entry);
    // Rewrites the file once with the choices of every entry, in their order; nothing when there
    // is none.
    void SaveAll(const std::vector<std::unique_ptr<TInterfaceEntry>>& entries);
    // The save of a leaving entry: nothing when the file holds its choices already, else Save.
    void SaveIfChanged(const TInterfaceEntry& entry);
    // The keys the file has a section for (the first of each name), in upper case.
    std::vector<std::u16string> Keys();
    // Changes whenever the file is read anew; a section added for an entry leaves it as it is.
    std::uint64_t Generation();
    // Whether the file had a section of the key when it was last read or added to (no new look).
    bool HasKey(std::u16string_view key) const { return Kept_.HasSection(key); }
    // A failed save is shown once, and the next one only after a save succeeded: true when the
    // failure at hand is to be shown (it then counts as shown).
    bool FailureToShow();

private:
    // Reads the file again when its stamp or path differs from the ones the kept copy was read
    // with. False when the file exists but could not be read: the copy is then empty and is read
    // again next time.
    bool Update();
    // The save of an entry that has no section yet, when the kept copy is current: the file's bytes
    // with the section after them. False, with nothing written, where only a rewrite will do.
    bool Append(const std::u16string& path, const TInterfaceEntry& entry);
    void Succeeded() { FailureShown_ = false; }

    TKeptStore Kept_;  // "PvoIntfs.ini" as last read
    std::u16string Path_;
    std::optional<TFileStamp> Stamp_;  // taken before the read; none for an absent file
    bool Current_ = false;             // Kept_ is the file as it was at Stamp_
    std::uint64_t Hash_ = 0;           // of the bytes Kept_ was made from
    std::uint64_t Reads_ = 0;          // how often Kept_ was made from the file
    bool FailureShown_ = false;
};

}  // namespace pv
