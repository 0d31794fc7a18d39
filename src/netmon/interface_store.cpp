// The per-interface settings: three choices per entry in "PvoIntfs.ini", one section per key.
#include <algorithm>
#include <array>
#include <string_view>

#include "netmon/interface_list.h"
#include "settings/ini_document.h"
#include "settings/paths_and_text.h"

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

void WriteEntry(TIniDocument& store, const TInterfaceEntry& entry) {
    for (const TStoredChoice& choice : StoredChoices(entry)) store.WriteString(entry.Key, choice.Key, choice.Value);
}

// Whether writing the entry would leave the document as it is.
bool HoldsEntry(const TIniDocument& store, const TInterfaceEntry& entry) {
    const auto choices = StoredChoices(entry);
    return std::all_of(choices.begin(), choices.end(),
                       [&](const TStoredChoice& choice) { return store.Holds(entry.Key, choice.Key, choice.Value); });
}

}  // namespace

std::u16string TInterfaceList::IntfsFilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kIntfsFileName; }

void TInterfaceList::LoadFrom(const TIniDocument& store, TInterfaceEntry& entry, bool isAll) {
    entry.OwnIcon = store.ReadBool(entry.Key, kIniOwnIcon, isAll);
    entry.InetIcon = store.ReadBool(entry.Key, kIniInetIcon, true);
    entry.IconSet = store.ReadString(entry.Key, kIniIconSet, isAll ? kAllDefaultIconSet : kIntfDefaultIconSet);
}

bool TInterfaceList::UpdateStore() {
    const std::u16string path = IntfsFilePath();
    // The stamp is taken before the read: a write in between makes the next look read again.
    const std::optional<TFileStamp> stamp = Files().FileStamp(path);
    if (StoreCurrent_ && stamp == StoreStamp_ && path == StorePath_) return true;
    // An absent or unreadable file gives the defaults, as it always did, and is not created.
    const bool read = Store_.LoadFromFile(path);
    const bool exists = stamp.has_value();
    // Kept when it was read, or when there is no file. A file that could not be read is tried
    // again next time; so is one read without a stamp, since nothing would tell when it changes.
    StoreCurrent_ = exists ? read : !read;
    StorePath_ = path;
    StoreStamp_ = stamp;
    return read || !exists;
}

const TIniDocument& TInterfaceList::Store() {
    UpdateStore();
    return Store_;
}

void TInterfaceList::LoadIntf(TInterfaceEntry& entry, bool isAll) { LoadFrom(Store(), entry, isAll); }

void TInterfaceList::SaveIfChanged(const TInterfaceEntry& entry) {
    // Rewriting a file that already says this would only cost time. A file that could not be read
    // goes to SaveIntf, which refuses to write over it.
    if (UpdateStore() && HoldsEntry(Store_, entry)) return;
    SaveIntf(entry);
}

void TInterfaceList::SaveIntf(const TInterfaceEntry& entry) {
    const std::u16string path = IntfsFilePath();
    StoreCurrent_ = false;  // whatever the save leaves on the disk is read again
    TIniDocument store;
    store.LoadForRewrite(path);
    WriteEntry(store, entry);
    store.SaveToFile(path);
    SaveSucceeded();
}

void TInterfaceList::SaveAll() {
    if (Items_.empty()) return;
    const std::u16string path = IntfsFilePath();
    StoreCurrent_ = false;
    TIniDocument store;
    store.LoadForRewrite(path);
    for (const auto& entry : Items_) WriteEntry(store, *entry);
    store.SaveToFile(path);
    SaveSucceeded();
}

}  // namespace pv
