// The settings files' INI document: any bytes load, and what is saved loads back to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/u_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pv::TIniDocument doc;
    doc.LoadFromBytes(bytes);
    const std::string saved = doc.SaveToBytes();

    pv::TIniDocument again;
    again.LoadFromBytes(saved);
    if (again.SaveToBytes() != saved) std::abort();  // a save is stable

    for (const auto& section : doc.Sections()) {
        for (const auto& line : section.Lines) {
            if (!line.IsKey) continue;
            // Both documents serve every name alike (the first section and key of a name serve).
            if (doc.Find(section.Name, line.Name) != again.Find(section.Name, line.Name)) std::abort();
            (void)pv::StrToBoolDef(line.Value, true);
        }
    }
    // Setting values keeps the document loadable and the values readable.
    std::u16string key(bytes.size() > 1 ? std::u16string(1, static_cast<char16_t>(bytes[0] & 0x7F)) : u"k");
    doc.WriteString(u"Options", key, u"x=y");
    doc.WriteBool(u"{PULSIVO-ALL}", u"OwnIcon", true);
    pv::TIniDocument third;
    third.LoadFromBytes(doc.SaveToBytes());
    if (!third.ReadBool(u"{pulsivo-all}", u"ownicon", false)) std::abort();
    return 0;
}
