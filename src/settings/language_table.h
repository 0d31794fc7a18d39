#pragma once
// The language table: every text the program shows, by language and text id, read once at process
// start from "PvoLangs.ini" beside the executable.
//
// The file: encoding by byte-order mark (UTF-16LE, UTF-16BE, UTF-8, else the ANSI code page); CR LF,
// LF or CR line ends; lines trimmed; empty lines and lines beginning with ";" ignored; "[name]"
// opens a language; inside one, "id=text" (both sides trimmed, the text may hold "="); lines
// before the first section ignored. Language names match without regard to case (the user's
// locale rules); a key serves an id only when it is that id in decimal without leading zeros.
// A language named twice is one language whose first text of an id serves.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace pv {

using TTextId = std::uint16_t;

inline constexpr char16_t kLangFileName[] = u"PvoLangs.ini";

// The key's text id, when the key is an id written in decimal without leading zeros.
bool ParseTextId(std::u16string_view key, TTextId& id);

class TLangTable {
public:
    void LoadFromBytes(std::string_view bytes);
    void LoadFromText(std::u16string_view text);
    void Clear();

    // The text, or empty text when the language or the id is missing.
    std::u16string Text(std::u16string_view language, TTextId id) const;
    // The language names in file order, spelled as the file spells them.
    const std::vector<std::u16string>& Names() const { return Names_; }
    bool Has(std::u16string_view language) const { return FindLanguage(language) != nullptr; }
    bool Empty() const { return Names_.empty(); }

private:
    // One language's texts, packed: every text in one buffer, and per id where its text lies there,
    // sorted by id (a few hundred small strings and map nodes per language would cost the process
    // several times the file's size).
    struct TText {
        TTextId Id = 0;
        std::uint32_t Offset = 0;
        std::uint32_t Length = 0;
    };
    struct TTexts {
        std::u16string Buffer;
        std::vector<TText> Entries;
        void Add(TTextId id, std::u16string_view text);
        void Finish();  // sorted by id; of an id given twice the first text serves
        const TText* Find(TTextId id) const;
    };
    const TTexts* FindLanguage(std::u16string_view language) const;

    std::vector<std::u16string> Names_;
    std::vector<TTexts> Texts_;                           // parallel to Names_
    std::unordered_map<std::u16string, std::size_t> Index_;  // LowerCaseText of a name -> position
    // The last language asked for: texts are looked up several times per tick in one language, and
    // the locale's case mapping is not needed again for it.
    mutable std::u16string LastLanguage_;
    mutable const TTexts* LastTexts_ = nullptr;
    mutable bool LastValid_ = false;
};

// --- The process-wide table ----------------------------------------------------------------------
// Loads "PvoLangs.ini" from the executable's folder (an absent or unreadable file gives an empty
// table). Called once at process start, before any window exists.
void LoadLangTable();
// Frees the table at process end.
void FreeLangTable() noexcept;
// The process-wide table (empty when none is loaded). Tests load it from text.
TLangTable& LangTable();

std::u16string GetLangText(std::u16string_view language, TTextId id);
// Fills the list with the names of all languages, in file order.
void GetLangList(std::vector<std::u16string>& list);

}  // namespace pv
