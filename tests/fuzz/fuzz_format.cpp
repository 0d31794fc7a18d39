// Number patterns with unit texts from the language file: any pattern formats any value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/utf.h"
#include "settings/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t value = 0, unit = 1;
    if (size >= 8) {
        std::memcpy(&value, data, 8);
        data += 8;
        size -= 8;
    }
    if (size >= 1) {
        static constexpr std::uint64_t kUnits[] = {1, 10, 1000, 1000000, 1000000000, 1024, 1048576,
                                                   1073741824, 1099511627776ull, 1000000000000000000ull};
        unit = kUnits[data[0] % std::size(kUnits)];
        ++data;
        --size;
    }
    static const pv::TNumberFormat kFormats[] = {pv::TNumberFormat{}, pv::TNumberFormat{u"", u","},
                                                 pv::TNumberFormat{u"\u00A0\u00A0", u"<>"}};
    const std::u16string pattern = pv::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::u16string withNumber = u"#,#0.0 " + pattern;  // a number pattern, then the unit text
    for (const pv::TNumberFormat& fmt : kFormats) {
        (void)pv::FormatFloatExact(pattern, value, unit, fmt);
        (void)pv::FormatFloatExact(withNumber, value, unit, fmt);
    }
    return 0;
}
