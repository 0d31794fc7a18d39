// The per-interface settings: three choices per entry in "PvoIntfs.ini", one section per key.
#include "netmon/interface_list.h"
#include "settings/ini_document.h"
#include "settings/paths_and_text.h"

namespace pv {

namespace {

void WriteEntry(TIniDocument& store, const TInterfaceEntry& entry) {
    store.WriteBool(entry.Key, kIniOwnIcon, entry.OwnIcon);
    store.WriteBool(entry.Key, kIniInetIcon, entry.InetIcon);
    store.WriteString(entry.Key, kIniIconSet, entry.IconSet);
}

}  // namespace

std::u16string TInterfaceList::IntfsFilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kIntfsFileName; }

void TInterfaceList::LoadFrom(const TIniDocument& store, TInterfaceEntry& entry, bool isAll) {
    entry.OwnIcon = store.ReadBool(entry.Key, kIniOwnIcon, isAll);
    entry.InetIcon = store.ReadBool(entry.Key, kIniInetIcon, true);
    entry.IconSet = store.ReadString(entry.Key, kIniIconSet, isAll ? kAllDefaultIconSet : kIntfDefaultIconSet);
}

void TInterfaceList::LoadIntf(TInterfaceEntry& entry, bool isAll) const {
    // Read from the file on disk; an absent or unreadable file gives the defaults and is not created.
    TIniDocument store;
    store.LoadFromFile(IntfsFilePath());
    LoadFrom(store, entry, isAll);
}

void TInterfaceList::SaveIntf(const TInterfaceEntry& entry) {
    const std::u16string path = IntfsFilePath();
    TIniDocument store;
    store.LoadForRewrite(path);
    WriteEntry(store, entry);
    store.SaveToFile(path);
    SaveSucceeded();
}

void TInterfaceList::SaveAll() {
    if (Items_.empty()) return;
    const std::u16string path = IntfsFilePath();
    TIniDocument store;
    store.LoadForRewrite(path);
    for (const auto& entry : Items_) WriteEntry(store, *entry);
    store.SaveToFile(path);
    SaveSucceeded();
}

}  // namespace pv
