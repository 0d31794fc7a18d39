// The per-interface settings file: read when it changed, appended to or rewritten.
#include "netmon/interface_store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace

std::u16string TInterfaceStore::FilePath() { return IncludeTrailingPathDelimiter(GetDataFolder()) + kIntfsFileName; }

std::vector<std::u16string> TInterfaceStore::Keys() {
    Update();
    std::vector<std::u16string> keys;
    Kept_.AppendKeys(keys);
    return keys;
}

std::uint64_t TInterfaceStore::Generation() {
    Update();
    return Reads_;
}

bool TInterfaceStore::Update() {
    const std::u16string path = FilePath();
    // The stamp is taken before the read: a write in between makes the next look read again.
    const std::optional<TFileStamp> stamp = Files().FileStamp(path);
    if (Current_ && stamp == Stamp_ && path == Path_) return true;
    // An absent or unreadable file gives the defaults, as it always did, and is not created.
    std::string bytes;
    const bool read = Files().ReadFile(path, bytes);
    TIniDocument document;
    if (read) document.LoadFromBytes(bytes);
    const bool canonical = read ? document.SaveToBytes() == bytes : true;
    Kept_.Assign(std::move(document), canonical);
    ++Reads_;
    Hash_ = BytesHash(bytes);
    const bool exists = stamp.has_value();
    // Kept when it was read, or when there is no file. A file that could not be read is tried
    // again next time; so is one read without a stamp, since nothing would tell when it changes.
    Current_ = exists ? read : !read;
    Path_ = path;
    Stamp_ = stamp;
    return read || !exists;
}

void TInterfaceStore::Load(TInterfaceEntry& entry, bool isAll) {
    Update();
    Kept_.LoadInto(entry, isAll);
}

void TInterfaceStore::SaveIfChanged(const TInterfaceEntry& entry) {
    // Rewriting a file that already says this would only cost time. A file that could not be read
    // goes to SaveIntf, which refuses to write over it.
    if (Update() && Kept_.Holds(entry)) return;
    Save(entry);
}

bool TInterfaceStore::Append(const std::u16string& path, const TInterfaceEntry& entry) {
    // Only onto a file that is as the kept copy saw it, in the form a rewrite gives, and without a
    // section of the key: then the rewrite would give these bytes and a new section at their end.
    if (!Update() || !Current_ || !Kept_.Canonical() || Kept_.HasSection(entry.Key)) return false;
    std::string bytes;
    if (Stamp_) {
        // Another program may have written it since the look, keeping its stamp or not.
        if (!Files().ReadFile(path, bytes) || bytes.size() != Stamp_->Size || BytesHash(bytes) != Hash_)
            return false;
    } else if (Files().FileExists(path)) {
        return false;  // made since the look: the rewrite reads it
    }
    TIniDocument section;
    WriteChoices(section, entry);
    const std::string tail = section.SaveToBytes();
    // The byte-order mark comes first, once.
    bytes.append(tail, bytes.empty() ? 0 : kByteOrderMarkBytes, std::string::npos);
    Current_ = false;
    SaveFileSafely(path, bytes);
    Kept_.AddAppended(entry);
    // The file is what was just written, unless another program wrote it since.
    Stamp_ = Files().FileStamp(path);
    Current_ = Stamp_ && Stamp_->Size == bytes.size();
    Hash_ = BytesHash(bytes);
    return true;
}

void TInterfaceStore::Save(const TInterfaceEntry& entry) {
    const std::u16string path = FilePath();
    if (!Append(path, entry)) {
        Current_ = false;  // whatever the save leaves on the disk is read again
        TIniDocument store;
        store.LoadForRewrite(path);
        WriteChoices(store, entry);
        store.SaveToFile(path);
    }
    Succeeded();
}

void TInterfaceStore::SaveAll(const std::vector<std::unique_ptr<TInterfaceEntry>>& entries) {
    if (entries.empty()) return;
    const std::u16string path = FilePath();
    Current_ = false;
    TIniDocument store;
    store.LoadForRewrite(path);
    for (const auto& entry : entries) WriteChoices(store, *entry);
    store.SaveToFile(path);
    Succeeded();
}

bool TInterfaceStore::FailureToShow() {
    if (FailureShown_) return false;
    FailureShown_ = true;
    return true;
}

}  // namespace pv
