/*
 * Parses and writes the settings INI format and its integer and boolean values. Loading decodes
 * bytes with DecodeSettingsText and splits the text into sections of lines, indexing each
 * section's folded name by its first position. Lookups go through that index and then scan the
 * section's lines. Writes pass values through StoredValue, so that reading with Unquoted gives
 * back what was written. Saving computes an upper bound of the text size, appends the text in one
 * pass and encodes it as UTF-16LE with a byte-order mark.
 */
#include "settings/ini_document.h"

#include <utility>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/utf.h"
#include "base/safe_save.h"
#include "base/text.h"

namespace pv {

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

// Worked cases: "-$FF" has magnitude 255, bits 0-255 = 0xFFFFFF01, result -255; "$80000000" gives
// INT32_MIN; "-2147483648" is allowed, while "2147483648" is rejected.
std::optional<std::int32_t> StrToInt(std::u16string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    bool hex = false;
    if (i < s.size() && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", gives nullopt.
    if (i == s.size()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? HexDigit(s[i]) : (s[i] >= u'0' && s[i] <= u'9' ? s[i] - u'0' : -1);
        if (d < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // Checking after each digit keeps the 64-bit magnitude far from overflow: at most
        // 0xFFFFFFFF*16+15 before the test.
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    }
    if (!hex && magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
    // Hexadecimal fills all 32 bits; the sign applies to the 32-bit pattern.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps modulo 2^32, and converting that pattern to int32 is modular, so no
    // signed overflow occurs.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

// For example, "0" gives false, "$10" gives true, and "yes" gives def.
bool StrToBoolDef(std::u16string_view text, bool def) {
    const std::optional<std::int32_t> v = StrToInt(text);
    return v ? *v != 0 : def;
}

namespace {

// A lead byte sets the sequence length from 1 to 4, and every following byte must have the form
// 10xxxxxx. Lead bytes 0xC0 and 0xC1 are rejected, and so is a sequence cut off at the end.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > s.size() || (len == 2 && b < 0xC2)) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

}  // namespace

// The order matters. A byte-order mark decides first. Then any zero byte means UTF-16, since 8-bit
// text holds none. Pure ASCII passes the UTF-8 test, so the ANSI code page is used only for bytes
// that are not valid UTF-8.
std::u16string DecodeSettingsText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF"))
        return DecodeByBom(bytes);
    if (bytes.find('\0') != std::string_view::npos) return DecodeUtf16(bytes, false);
    if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
    return Locale().DecodeAnsi(bytes);
}

void TIniDocument::AddSection(TSection section) {
    // emplace leaves an existing key untouched, so the index keeps the first position. The later
    // duplicate is still stored, so saving writes it back.
    SectionIndex_.emplace(section.Folded, Sections_.size());  // an earlier section of the name keeps it
    Sections_.push_back(std::move(section));
}

void TIniDocument::LoadFromText(std::u16string_view text) {
    Clear();
    for (std::u16string_view raw : SplitLines(text)) {
        const std::u16string_view line = TrimText(raw);
        if (line.empty() || line.front() == u';') continue;
        // "[]" is accepted and gives a section with an empty name.
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            TSection section;
            section.Name = TrimText(line.substr(1, line.size() - 2));
            section.Folded = LowerCaseText(section.Name);
            AddSection(std::move(section));
            continue;
        }
        // Lines before the first section have nowhere to go and are lost.
        if (Sections_.empty()) continue;
        TLine entry;
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos) {
            // A line without "=" is kept with IsKey false, so saving writes it back unchanged;
            // lookups skip it.
            entry.Name = line;
        } else {
            entry.IsKey = true;
            // The split is at the first "=": "a=b=c" gives key "a" and value "b=c".
            entry.Name = TrimText(line.substr(0, eq));
            entry.Value = TrimText(line.substr(eq + 1));
            entry.Folded = LowerCaseText(entry.Name);
        }
        Sections_.back().Lines.push_back(std::move(entry));
    }
}

bool TIniDocument::LoadFromFile(const std::u16string& path) {
    // Clearing first means a failed read leaves an empty document, not the previous one.
    Clear();
    std::string bytes;
    if (!Files().ReadFile(path, bytes)) return false;
    LoadFromBytes(bytes);
    return true;
}

void TIniDocument::LoadForRewrite(const std::u16string& path) {
    // A false result with the file present means it could not be read, so the caller must not
    // overwrite it. A missing file just gives an empty document.
    if (!LoadFromFile(path) && Files().FileExists(path))
        throw EFileError(u"Cannot open file \"" + path + u"\".");
}

namespace {

// One pair of matching quotes around a value is not part of it, as the system's profile reader
// has it: a hand-edited file may quote a value, or keep its outer blanks that way.
std::u16string_view Unquoted(std::u16string_view value) {
    // "'x'" gives x; "\"x'" and a lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A value as the file holds it: on one line (a line break in it would split the line), and in one
// more pair of quotes when reading would change it otherwise (blanks at its ends are trimmed, and a
// value that begins and ends with one quote character loses them), so that it reads back as given.
std::u16string StoredValue(std::u16string_view value) {
    std::u16string clean(value);
    for (char16_t& c : clean)
        if (c == u'\r' || c == u'\n') c = u' ';
    // Worked cases: "abc" is stored as it is; " a " trims to "a", so it is stored as "\" a \"";
    // "\"q\"" unquotes to q, so it is stored as "\"\"q\"\"", which reads back as "\"q\"".
    if (Unquoted(TrimText(clean)) == clean) return clean;
    return u'"' + clean + u'"';
}

}  // namespace

const TIniDocument::TSection* TIniDocument::FindSection(const std::u16string& folded) const {
    const auto it = SectionIndex_.find(folded);
    // The pointer goes into Sections_ and becomes invalid when a later push_back reallocates the
    // vector.
    return it == SectionIndex_.end() ? nullptr : &Sections_[it->second];
}

TIniDocument::TSection* TIniDocument::FindSection(const std::u16string& folded) {
    // The const_cast is valid because this overload runs only on a non-const document.
    return const_cast<TSection*>(std::as_const(*this).FindSection(folded));
}

const TIniDocument::TLine* TIniDocument::FindKey(const TSection& section, const std::u16string& folded) {
    // A linear scan in file order, so the first key of a name shadows later duplicates.
    for (const TLine& line : section.Lines)
        if (line.IsKey && line.Folded == folded) return &line;
    return nullptr;
}

TIniDocument::TLine* TIniDocument::FindKey(TSection& section, const std::u16string& folded) {
    return const_cast<TLine*>(FindKey(std::as_const(section), folded));
}

const TIniDocument::TLine* TIniDocument::FindLine(std::u16string_view section, std::u16string_view key) const {
    const TSection* s = FindSection(LowerCaseText(section));
    return s != nullptr ? FindKey(*s, LowerCaseText(key)) : nullptr;
}

bool TIniDocument::HasSection(std::u16string_view section) const { return FindSection(LowerCaseText(section)) != nullptr; }

std::optional<std::u16string> TIniDocument::Find(std::u16string_view section, std::u16string_view key) const {
    const TLine* line = FindLine(section, key);
    if (line == nullptr) return std::nullopt;
    // Reading removes one pair of quotes; the document keeps the stored form.
    return std::u16string(Unquoted(line->Value));
}

std::u16string TIniDocument::ReadString(std::u16string_view section, std::u16string_view key,
                                        std::u16string_view def) const {
    std::optional<std::u16string> v = Find(section, key);
    return v ? std::move(*v) : std::u16string(def);
}

bool TIniDocument::ReadBool(std::u16string_view section, std::u16string_view key, bool def) const {
    std::optional<std::u16string> v = Find(section, key);
    return v ? StrToBoolDef(*v, def) : def;
}

void TIniDocument::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::u16string clean = StoredValue(value);
    std::u16string folded = LowerCaseText(section);
    TSection* s = FindSection(folded);
    if (s == nullptr) {
        AddSection({std::u16string(section), std::move(folded), {}});
        // AddSection has just appended the new section, so it is the last one.
        s = &Sections_.back();
    }
    std::u16string foldedKey = LowerCaseText(key);
    if (TLine* line = FindKey(*s, foldedKey)) {
        line->Value = std::move(clean);
        return;
    }
    // Aggregate order: Name, Value, IsKey, Folded.
    s->Lines.push_back({std::u16string(key), std::move(clean), true, std::move(foldedKey)});
}

bool TIniDocument::Holds(std::u16string_view section, std::u16string_view key, std::u16string_view value) const {
    const TLine* line = FindLine(section, key);
    // Compares the stored form: the value " a " matches only a line that holds "\" a \"".
    return line != nullptr && line->Value == StoredValue(value);
}

std::size_t TIniDocument::TextSize() const {
    std::size_t size = 0;
    for (const TSection& s : Sections_) {
        // The 6 is '[' and ']', the CR LF after the header and the CR LF of the empty line that
        // closes the section.
        size += s.Name.size() + 6;  // "[", "]", two line ends
        // The '=' is counted for lines without a key too, which is why this is an upper bound.
        for (const TLine& line : s.Lines) size += line.Name.size() + 1 + line.Value.size() + 2;
    }
    return size;
}

void TIniDocument::AppendText(std::u16string& text) const {
    for (const TSection& s : Sections_) {
        text += u'[';
        text += s.Name;
        text += u"]\r\n";
        for (const TLine& line : s.Lines) {
            text += line.Name;
            if (line.IsKey) {
                text += u'=';
                text += line.Value;
            }
            text += u"\r\n";
        }
        text += u"\r\n";
    }
}

std::u16string TIniDocument::SaveToText() const {
    std::u16string text;
    text.reserve(TextSize());
    AppendText(text);
    return text;
}

std::string TIniDocument::SaveToBytes() const {
    // The byte-order mark is U+FEFF, encoded with the rest.
    std::u16string text;
    // The extra unit is the byte-order mark.
    text.reserve(1 + TextSize());
    text += u'\uFEFF';
    AppendText(text);
    return EncodeUtf16Le(text);
}

void TIniDocument::SaveToFile(const std::u16string& path) const { SaveFileSafely(path, SaveToBytes()); }

std::u16string IniReadString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                             std::u16string_view def) {
    TIniDocument doc;
    // The result is ignored on purpose, because an unreadable file leaves an empty document and so
    // the default.
    doc.LoadFromFile(path);
    return doc.ReadString(section, key, def);
}

bool IniReadBool(const std::u16string& path, std::u16string_view section, std::u16string_view key, bool def) {
    TIniDocument doc;
    doc.LoadFromFile(path);
    return doc.ReadBool(section, key, def);
}

}  // namespace pv
