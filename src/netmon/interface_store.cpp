// The per-interface settings: three choices per entry in "PvoIntfs.ini", one section per key.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "netmon/interface_list.h"
#include "netmon/kept_store.h"
#include "settings/ini_document.h"
#include "base/data_folder.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "base/text.h"

namespace pv {

namespace {

constexpr std::size_t kByteOrderMarkBytes = 2;  // U+FEFF in UTF-16LE

// FNV-1a: tells whether the file's bytes are still those the kept copy was made from.
std::uint64_t BytesHash(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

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

// --- The kept copy -----------------------------------------------------------------------------------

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
        if (!HoldsEntry(document, starting)) return false;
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
    TInterfaceList::LoadFrom(Others_, entry, isAll);
}

bool TKeptStore::Holds(const TInterfaceEntry& entry) const {
    if (Others_.HasSection(entry.Key)) return HoldsEntry(Others_, entry);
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
    WriteEntry(Others_, entry);
}

// --- The file ------------------------------------------------------------------------------------------

std::u16string TInterfaceList::IntfsFilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kIntfsFileName; }

void TInterfaceList::LoadFrom(const TIniDocument& store, TInterfaceEntry& entry, bool isAll) {
    entry.OwnIcon = store.ReadBool(entry.Key, kIniOwnIcon, isAll);
    entry.InetIcon = store.ReadBool(entry.Key, kIniInetIcon, true);
    entry.IconSet = store.ReadString(entry.Key, kIniIconSet, isAll ? kAllDefaultIconSet : kIntfDefaultIconSet);
}

std::vector<std::u16string> TInterfaceList::StoredKeys() {
    UpdateStore();
    std::vector<std::u16string> keys;
    Store_.AppendKeys(keys);
    return keys;
}

std::uint64_t TInterfaceList::StoreGeneration() {
    UpdateStore();
    return StoreReads_;
}

bool TInterfaceList::UpdateStore() {
    const std::u16string path = IntfsFilePath();
    // The stamp is taken before the read: a write in between makes the next look read again.
    const std::optional<TFileStamp> stamp = Files().FileStamp(path);
    if (StoreCurrent_ && stamp == StoreStamp_ && path == StorePath_) return true;
    // An absent or unreadable file gives the defaults, as it always did, and is not created.
    std::string bytes;
    const bool read = Files().ReadFile(path, bytes);
    TIniDocument document;
    if (read) document.LoadFromBytes(bytes);
    const bool canonical = read ? document.SaveToBytes() == bytes : true;
    Store_.Assign(std::move(document), canonical);
    ++StoreReads_;
    StoreHash_ = BytesHash(bytes);
    const bool exists = stamp.has_value();
    // Kept when it was read, or when there is no file. A file that could not be read is tried
    // again next time; so is one read without a stamp, since nothing would tell when it changes.
    StoreCurrent_ = exists ? read : !read;
    StorePath_ = path;
    StoreStamp_ = stamp;
    return read || !exists;
}

void TInterfaceList::LoadIntf(TInterfaceEntry& entry, bool isAll) {
    UpdateStore();
    Store_.LoadInto(entry, isAll);
}

void TInterfaceList::SaveIfChanged(const TInterfaceEntry& entry) {
    // Rewriting a file that already says this would only cost time. A file that could not be read
    // goes to SaveIntf, which refuses to write over it.
    if (UpdateStore() && Store_.Holds(entry)) return;
    SaveIntf(entry);
}

bool TInterfaceList::AppendIntf(const std::u16string& path, const TInterfaceEntry& entry) {
    // Only onto a file that is as the kept copy saw it, in the form a rewrite gives, and without a
    // section of the key: then the rewrite would give these bytes and a new section at their end.
    if (!UpdateStore() || !StoreCurrent_ || !Store_.Canonical() || Store_.HasSection(entry.Key)) return false;
    std::string bytes;
    if (StoreStamp_) {
        // Another program may have written it since the look, keeping its stamp or not.
        if (!Files().ReadFile(path, bytes) || bytes.size() != StoreStamp_->Size || BytesHash(bytes) != StoreHash_)
            return false;
    } else if (Files().FileExists(path)) {
        return false;  // made since the look: the rewrite reads it
    }
    TIniDocument section;
    WriteEntry(section, entry);
    const std::string tail = section.SaveToBytes();
    // The byte-order mark comes first, once.
    bytes.append(tail, bytes.empty() ? 0 : kByteOrderMarkBytes, std::string::npos);
    StoreCurrent_ = false;
    SaveFileSafely(path, bytes);
    Store_.AddAppended(entry);
    // The file is what was just written, unless another program wrote it since.
    StoreStamp_ = Files().FileStamp(path);
    StoreCurrent_ = StoreStamp_ && StoreStamp_->Size == bytes.size();
    StoreHash_ = BytesHash(bytes);
    return true;
}

void TInterfaceList::SaveIntf(const TInterfaceEntry& entry) {
    const std::u16string path = IntfsFilePath();
    if (!AppendIntf(path, entry)) {
        StoreCurrent_ = false;  // whatever the save leaves on the disk is read again
        TIniDocument store;
        store.LoadForRewrite(path);
        WriteEntry(store, entry);
        store.SaveToFile(path);
    }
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
