// The settings files' INI document: any bytes load, values set in it read back, and what is saved
// loads back to the same document; any value set reads back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pv::TIniDocument doc;
    doc.LoadFromBytes(bytes);
    for (const auto& section : doc.Sections())
        for (const auto& line : section.Lines)
            if (line.IsKey) (void)pv::StrToBoolDef(line.Value, true);

    // A value set as the program sets it, in place or appended, whatever the file held.
    doc.WriteBool(u"{PULSIVO-ALL}", u"OwnIcon", true);
    const std::string saved = doc.SaveToBytes();

    // Every section, line, name and value comes back as it was: so every name is served alike by
    // both, a second save would write the same bytes, and the value set reads back.
    pv::TIniDocument again;
    again.LoadFromBytes(saved);
    if (again.Sections() != doc.Sections()) std::abort();
    if (!again.ReadBool(u"{pulsivo-all}", u"ownicon", false)) std::abort();

    // Any key name can be set and saved (one that is no key name in the file may not load back
    // as one).
    const std::u16string key(bytes.size() > 1 ? std::u16string(1, static_cast<char16_t>(bytes[0] & 0x7F)) : u"k");
    again.WriteString(u"Options", key, u"x=y");
    (void)again.SaveToBytes();

    // Any value reads back as it was set, saved and loaded, line breaks written as blanks.
    std::u16string value = pv::DecodeSettingsText(bytes.substr(0, 64));
    pv::TIniDocument values;
    values.WriteString(u"Options", u"Value", value);
    values.LoadFromBytes(values.SaveToBytes());
    for (char16_t& c : value)
        if (c == u'\r' || c == u'\n') c = u' ';
    if (values.ReadString(u"Options", u"Value", u"") != value) std::abort();
    return 0;
}
