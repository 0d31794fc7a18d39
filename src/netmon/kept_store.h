#pragma once
// "PvoIntfs.ini" as the interface list keeps it between passes: what the lookups of appearing and
// leaving interfaces need, in little memory. The file keeps a section for every interface that ever
// went away, and nearly all of them hold the choices a new interface starts with; such a section is
// kept as its interface's GUID alone, every other one as the file has it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netmon/guid_map.h"
#include "settings/ini_document.h"

namespace pv {

struct TInterfaceEntry;

// An entry's three choices in a document: written into it, whether writing them would leave it as
// it is, and read from it (the defaults where missing).
void WriteChoices(TIniDocument& store, const TInterfaceEntry& entry);
bool HoldsChoices(const TIniDocument& store, const TInterfaceEntry& entry);
void ReadChoices(const TIniDocument& store, TInterfaceEntry& entry, bool isAll);

class TKeptStore {
public:
    // Takes over the document just read from the file. Canonical: the file's bytes are exactly the
    // ones the document saves, so that a section appended to them gives what a rewrite would.
    void Assign(TIniDocument&& document, bool canonical);
    void Clear();

    // The entry's choices as reading them from the file gives them (the defaults where missing).
    void LoadInto(TInterfaceEntry& entry, bool isAll) const;
    // Whether writing the entry's choices would leave the file as it is.
    bool Holds(const TInterfaceEntry& entry) const;
    // Whether the file has a section of the key.
    bool HasSection(std::u16string_view key) const;
    // Appends the name of every section the file has (the first of each name) in upper case, the
    // form of the entries' keys.
    void AppendKeys(std::vector<std::u16string>& keys) const;
    // The entry's section, absent before, now stands at the end of the file.
    void AddAppended(const TInterfaceEntry& entry);
    bool Canonical() const { return Canonical_; }

private:
    // The GUID of a key that names its section the way the registry form of the GUID does (without
    // regard to case); none for any other key.
    static std::optional<TGuid> PlainKey(std::u16string_view key);
    // Whether the key's section is kept as its GUID alone.
    bool IsPlain(std::u16string_view key) const;
    // The choices a new interface starts with ("0", "1" and the interfaces' default set, as written).
    static bool HasStartingChoices(const TInterfaceEntry& entry);
    static void SetStartingChoices(TInterfaceEntry& entry);

    TGuidMap<bool> Plain_;  // interfaces whose first section holds exactly the starting choices
    TIniDocument Others_;   // every other name's first section
    bool Canonical_ = false;
};

}  // namespace pv
