// The language file: any bytes in any of its encodings load, and every listed language is found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "settings/language_table.h"
#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pv::TLangTable table;
    table.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    std::set<std::u16string> folded;
    for (const std::u16string& name : table.Names()) {
        if (!table.Has(name)) std::abort();
        if (!folded.insert(pv::LowerCaseText(name)).second) std::abort();  // each language listed once
        for (pv::TTextId id : {0, 1, 23, 47, 65535}) (void)table.Text(name, static_cast<pv::TTextId>(id));
    }
    (void)table.Text(u"English", 0);
    return 0;
}
