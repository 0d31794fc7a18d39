/*
 * Holds the shipped language file as a set of per-language tables of texts keyed by 16-bit numeric
 * ids. Loading decodes the file by its byte-order mark and groups the "id=text" lines under their
 * sections; each language packs its texts into one buffer, with entries holding offset and length.
 * Finish must sort each table before Find, which uses binary search. Language lookups go through a
 * folded-name index, with a cache of the last language asked for. One global table is created on
 * demand, filled by LoadLangTable and released by FreeLangTable.
 */
#include "settings/language_table.h"

#include <algorithm>

#include "base/paths.h"
#include "platform/files.h"

namespace pv {

// Accepts up to five digits, with no leading zero except "0" itself, and a value of at most 65535:
// "007" and "65536" both fail.
bool ParseTextId(std::u16string_view key, TTextId& id) {
    if (key.empty() || key.size() > 5 || (key.size() > 1 && key[0] == u'0')) return false;
    std::uint32_t value = 0;
    for (char16_t c : key) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    if (value > 0xFFFF) return false;
    id = static_cast<TTextId>(value);
    return true;
}

void TLangTable::Clear() {
    Names_.clear();
    Texts_.clear();
    Index_.clear();
    LastValid_ = false;
    LastTexts_ = nullptr;
    LastLanguage_.clear();
}

void TLangTable::LoadFromBytes(std::string_view bytes) { LoadFromText(DecodeByBom(bytes)); }

void TLangTable::LoadFromText(std::u16string_view text) {
    Clear();
    TTexts* current = nullptr;
    for (std::u16string_view raw : SplitLines(text)) {
        const std::u16string_view line = TrimText(raw);
        if (line.empty() || line.front() == u';') continue;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            const std::u16string_view name = TrimText(line.substr(1, line.size() - 2));
            // A repeated section name points back to the first section's table, so their lines
            // merge.
            auto [it, added] = Index_.emplace(LowerCaseText(name), Names_.size());
            if (added) {
                Names_.emplace_back(name);
                Texts_.emplace_back();
            }
            current = &Texts_[it->second];
            continue;
        }
        if (current == nullptr) continue;
        const std::size_t eq = line.find(u'=');
        // Unlike the settings document, lines without "=" and keys that are not ids are dropped.
        if (eq == std::u16string_view::npos) continue;
        TTextId id = 0;
        if (ParseTextId(TrimText(line.substr(0, eq)), id)) current->Add(id, TrimText(line.substr(eq + 1)));
    }
    for (TTexts& texts : Texts_) texts.Finish();
    Names_.shrink_to_fit();
    Texts_.shrink_to_fit();
}

void TLangTable::TTexts::Add(TTextId id, std::u16string_view text) {
    // Offset and length index into Buffer, so later appends do not invalidate earlier entries.
    Entries.push_back({id, static_cast<std::uint32_t>(Buffer.size()), static_cast<std::uint32_t>(text.size())});
    Buffer.append(text);
}

void TLangTable::TTexts::Finish() {
    const auto byId = [](const TText& a, const TText& b) { return a.Id < b.Id; };
    // The sort is stable, so unique then keeps the earliest line for each id.
    std::stable_sort(Entries.begin(), Entries.end(), byId);
    const auto sameId = [](const TText& a, const TText& b) { return a.Id == b.Id; };
    Entries.erase(std::unique(Entries.begin(), Entries.end(), sameId), Entries.end());
    Entries.shrink_to_fit();
    Buffer.shrink_to_fit();
}

const TLangTable::TText* TLangTable::TTexts::Find(TTextId id) const {
    const auto it = std::lower_bound(Entries.begin(), Entries.end(), id,
                                     [](const TText& entry, TTextId wanted) { return entry.Id < wanted; });
    return it != Entries.end() && it->Id == id ? &*it : nullptr;
}

const TLangTable::TTexts* TLangTable::FindLanguage(std::u16string_view language) const {
    // The cache compares the raw string, so a different case causes a new index lookup but finds
    // the same table. Clear resets the cache, so it never holds a pointer into discarded tables.
    if (!LastValid_ || LastLanguage_ != language) {
        auto it = Index_.find(LowerCaseText(language));
        LastTexts_ = it == Index_.end() ? nullptr : &Texts_[it->second];
        LastLanguage_ = language;
        LastValid_ = true;
    }
    return LastTexts_;
}

std::u16string TLangTable::Text(std::u16string_view language, TTextId id) const {
    const TTexts* texts = FindLanguage(language);
    if (texts == nullptr) return {};
    const TText* text = texts->Find(id);
    // An unknown language or id gives an empty string.
    return text == nullptr ? std::u16string() : texts->Buffer.substr(text->Offset, text->Length);
}

namespace {
std::unique_ptr<TLangTable>& TableSlot() {
    static std::unique_ptr<TLangTable> table;
    return table;
}
}  // namespace

TLangTable& LangTable() {
    std::unique_ptr<TLangTable>& slot = TableSlot();
    // Also makes a fresh, empty table after FreeLangTable.
    if (!slot) slot = std::make_unique<TLangTable>();
    return *slot;
}

void LoadLangTable() {
    TLangTable& table = LangTable();
    table.Clear();
    std::string bytes;
    // A failed read leaves the table empty, so every text is empty.
    if (Files().ReadFile(ShippedDataFolder() + kLangFileName, bytes)) table.LoadFromBytes(bytes);
}

void FreeLangTable() noexcept { TableSlot().reset(); }

std::u16string GetLangText(std::u16string_view language, TTextId id) { return LangTable().Text(language, id); }

void GetLangList(std::vector<std::u16string>& list) {
    list.clear();
    const std::vector<std::u16string>& names = LangTable().Names();
    list.insert(list.end(), names.begin(), names.end());
}

}  // namespace pv
