// The kept copy of "PvoIntfs.ini", and an entry's choices as a document holds them.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "netmon/interface_store.h"
#include "netmon/interface_table.h"
#include "netmon/kept_store.h"
#include "settings/ini_document.h"

namespace pv {

namespace {

struct TStoredChoice {
    const char16_t* Key;
    std::u16string_view Value;
};

// An entry's choices as the file holds them, in the order they are written.
std::array<TStoredChoice, 3> StoredChoices(const TInterfaceEntry& entry) {
    return {{{kIniOwnIcon, BoolToStr(entry.OwnIcon)},
             {kIniInetIcon, BoolToStr(entry.InetIcon)},
             {kIniIconSet, entry.IconSet}}};
}

}  // namespace

void WriteChoices(TIniDocument& store, const TInterfaceEntry& entry) {
    for (const TStoredChoice& choice : StoredChoices(entry)) store.WriteString(entry.Key, choice.Key, choice.Value);
}

bool HoldsChoices(const TIniDocument& store, const TInterfaceEntry& entry) {
    const auto choices = StoredChoices(entry);
    return std::all_of(choices.begin(), choices.end(),
                       [&](const TStoredChoice& choice) { return store.Holds(entry.Key, choice.Key, choice.Value); });
}

void ReadChoices(const TIniDocument& store, TInterfaceEntry& entry, bool isAll) {
    entry.OwnIcon = store.ReadBool(entry.Key, kIniOwnIcon, isAll);
    entry.InetIcon = store.ReadBool(entry.Key, kIniInetIcon, true);
    entry.IconSet = store.ReadString(entry.Key, kIniIconSet, isAll ? kAllDefaultIconSet : kIntfDefaultIconSet);
}

std::optional<TGuid> TKeptStore::PlainKey(std::u16string_view key) {
    const std::optional<TGuid> guid = GuidFromKey(UpperCaseText(key));
    if (!guid || LowerCaseText(key) != LowerCaseText(GuidToString(*guid))) return std::nullopt;
    return guid;
}

bool TKeptStore::IsPlain(std::u16string_view key) const {
    const std::optional<TGuid> guid = PlainKey(key);
    return guid && Plain_.Find(*guid) != nullptr;
}

bool TKeptStore::HasStartingChoices(const TInterfaceEntry& entry) {
    return !entry.OwnIcon && entry.InetIcon && entry.IconSet == kIntfDefaultIconSet;
}

void TKeptStore::SetStartingChoices(TInterfaceEntry& entry) {
    entry.OwnIcon = false;
    entry.InetIcon = true;
    entry.IconSet = kIntfDefaultIconSet;
}

void TKeptStore::Assign(TIniDocument&& document, bool canonical) {
    Clear();
    TInterfaceEntry starting;
    SetStartingChoices(starting);
    document.PruneForLookups([&](const TIniDocument::TSection& section) {
        const std::optional<TGuid> guid = PlainKey(section.Name);
        if (!guid) return false;
        starting.Key = section.Name;
        if (!HoldsChoices(document, starting)) return false;
        Plain_.Insert(*guid, true);
        return true;
    });
    Others_ = std::move(document);
    Canonical_ = canonical;
}

void TKeptStore::Clear() {
    Plain_ = {};
    Others_.Clear();
    Canonical_ = false;
}

void TKeptStore::LoadInto(TInterfaceEntry& entry, bool isAll) const {
    if (!Others_.HasSection(entry.Key) && IsPlain(entry.Key)) {
        SetStartingChoices(entry);  // what the section holds
        return;
    }
    ReadChoices(Others_, entry, isAll);
}

bool TKeptStore::Holds(const TInterfaceEntry& entry) const {
    if (Others_.HasSection(entry.Key)) return HoldsChoices(Others_, entry);
    return IsPlain(entry.Key) && HasStartingChoices(entry);
}

bool TKeptStore::HasSection(std::u16string_view key) const { return Others_.HasSection(key) || IsPlain(key); }

void TKeptStore::AppendKeys(std::vector<std::u16string>& keys) const {
    keys.reserve(keys.size() + Plain_.Size() + Others_.Sections().size());
    Plain_.ForEach([&](const TGuid& guid, bool) { keys.push_back(GuidToString(guid)); });
    for (const TIniDocument::TSection& section : Others_.Sections()) keys.push_back(UpperCaseText(section.Name));
}

void TKeptStore::AddAppended(const TInterfaceEntry& entry) {
    if (const std::optional<TGuid> guid = PlainKey(entry.Key); guid && HasStartingChoices(entry)) {
        Plain_.Insert(*guid, true);
        return;
    }
    WriteChoices(Others_, entry);
}

}  // namespace pv
