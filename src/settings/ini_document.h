#pragma once
// The INI document that both settings files use, and the reading of single values from the file
// on disk with the same rules.
//
// Form of a file: lines trimmed of blanks; "[name]" opens a section; inside a section a line with
// "=" is a key (name before the first "=", value after it, both trimmed), a line without "=" is
// kept as it is; empty lines, lines beginning with ";" and lines before the first section are
// dropped. Section and key names match without regard to case (the user's locale rules); where a
// name occurs twice, the first one serves. A value read is without one pair of enclosing quotes
// (both " or both '); the document keeps them. A value written is enclosed in one more pair of
// double quotes when reading would change it otherwise (blanks at its ends, or one pair of quotes
// around it), so that it reads back as given; every other value is written as it is. Written
// whole as UTF-16LE with byte-order mark and CR LF line ends, one empty line after each section.
// Sections are found through an index of their folded names: a lookup in a file of thousands of
// sections costs what it costs in one of ten.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pv {

// Reads an integer as the classic StrToIntDef does: an optional sign, then decimal digits or
// hexadecimal digits after "0x", "0X" or "$"; the value must fit 32 bits (hexadecimal wraps to a
// negative value from 0x80000000 on). Anything else, empty text included, gives the default.
std::optional<std::int32_t> StrToInt(std::u16string_view text);
inline std::int32_t StrToIntDef(std::u16string_view text, std::int32_t def) { return StrToInt(text).value_or(def); }
// Booleans are integers: nonzero is true, zero false, anything else the default.
bool StrToBoolDef(std::u16string_view text, bool def);
inline const char16_t* BoolToStr(bool value) { return value ? u"1" : u"0"; }

// Decodes a settings file: UTF-16LE (FF FE) as written by the program; a file saved by another
// editor is recognised by its byte-order mark (FE FF, EF BB BF), and one without a mark is read as
// UTF-16LE when it holds zero bytes, else as UTF-8 when it is valid UTF-8, else in the ANSI code
// page, so that a hand-written file is neither misread nor lost at the next save.
std::u16string DecodeSettingsText(std::string_view bytes);

class TIniDocument {
public:
    struct TLine {
        std::u16string Name;   // the key name, or the whole line when it holds no "="
        std::u16string Value;
        bool IsKey = false;
        std::u16string Folded;  // LowerCaseText of a key's name, for matching
        friend bool operator==(const TLine&, const TLine&) = default;
    };
    struct TSection {
        std::u16string Name;
        std::u16string Folded;  // LowerCaseText of Name, for matching
        std::vector<TLine> Lines;
        friend bool operator==(const TSection&, const TSection&) = default;
    };

    void Clear() {
        Sections_.clear();
        SectionIndex_.clear();
    }
    void LoadFromText(std::u16string_view text);
    void LoadFromBytes(std::string_view bytes) { LoadFromText(DecodeSettingsText(bytes)); }
    // Loads the file; an absent or unreadable file gives an empty document (false).
    bool LoadFromFile(const std::u16string& path);
    // Loads the file that is about to be rewritten: empty when it does not exist; throws EFileError
    // when it exists but cannot be read, since writing would then lose its content.
    void LoadForRewrite(const std::u16string& path);

    const std::vector<TSection>& Sections() const { return Sections_; }
    bool HasSection(std::u16string_view section) const;
    std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key) const;
    std::u16string ReadString(std::u16string_view section, std::u16string_view key, std::u16string_view def) const;
    bool ReadBool(std::u16string_view section, std::u16string_view key, bool def) const;

    // Sets a value in place, or appends the key at the end of its section, or the section at the
    // end of the document. Line breaks in a value become blanks (they would split the line); the
    // value reads back as given otherwise (quoted where reading would change it).
    void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    void WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
        WriteString(section, key, BoolToStr(value));
    }
    // Whether WriteString with these arguments would leave the document as it is: the section and
    // the key exist and the key's value (as the file holds it, quotes included) is the one that
    // writing the given value stores.
    bool Holds(std::u16string_view section, std::u16string_view key, std::u16string_view value) const;

    // Keeps only what lookups can reach, less the sections a caller takes over: drops every
    // section that is not the first of its name, and every first one for which drop(section)
    // holds. Values read afterwards are those read before, except those of the dropped names. For
    // a copy that is only looked up: saved, it would lose what was dropped.
    template <class F>
    void PruneForLookups(F drop) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < Sections_.size(); ++i) {
            const auto first = SectionIndex_.find(Sections_[i].Folded);
            if (first->second != i || drop(std::as_const(Sections_[i]))) continue;
            if (kept != i) Sections_[kept] = std::move(Sections_[i]);
            ++kept;
        }
        Sections_.resize(kept);
        Sections_.shrink_to_fit();
        SectionIndex_.clear();
        for (std::size_t i = 0; i < Sections_.size(); ++i) SectionIndex_.emplace(Sections_[i].Folded, i);
    }

    std::u16string SaveToText() const;
    std::string SaveToBytes() const;  // with the byte-order mark
    // Writes the whole file safely (see SaveFileSafely); throws EFileError naming the file.
    void SaveToFile(const std::u16string& path) const;

private:
    std::size_t TextSize() const;  // of the saved text, at most: the whole text in one allocation
    void AppendText(std::u16string& text) const;
    // The first section of the folded name; nullptr when there is none.
    const TSection* FindSection(const std::u16string& folded) const;
    TSection* FindSection(const std::u16string& folded);
    static const TLine* FindKey(const TSection& section, const std::u16string& folded);
    static TLine* FindKey(TSection& section, const std::u16string& folded);
    const TLine* FindLine(std::u16string_view section, std::u16string_view key) const;
    void AddSection(TSection section);
    std::vector<TSection> Sections_;
    std::unordered_map<std::u16string, std::size_t> SectionIndex_;  // folded name -> first position
};

// Single values, read from the file on disk at each call; a missing file, section or key gives
// the default. Nothing is ever created by a read.
std::u16string IniReadString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                             std::u16string_view def);
bool IniReadBool(const std::u16string& path, std::u16string_view section, std::u16string_view key, bool def);

}  // namespace pv
