// A tip made of any text (interface names and aliases come from the system) becomes a tooltip
// that every host can take: valid UTF-8 without NUL, and a body whose markup is only our escapes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/linux/panel_icon.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Every '&' of the escaped body starts one of the entities the escaping writes.
bool OnlyOurEntities(const std::string& body) {
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"};
    for (std::size_t at = body.find('&'); at != std::string::npos; at = body.find('&', at + 1)) {
        bool known = false;
        for (const char* entity : kEntities)
            known = known || body.compare(at, std::char_traits<char>::length(entity), entity) == 0;
        if (!known) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string tip;
    for (std::size_t i = 0; i + 1 < size; i += 2) tip += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const pv::sni::TTipText text = pv::sni::SplitTip(tip);
    Check(g_utf8_validate(text.Title.data(), static_cast<gssize>(text.Title.size()), nullptr));
    Check(g_utf8_validate(text.Body.data(), static_cast<gssize>(text.Body.size()), nullptr));
    Check(text.Title.find('\n') == std::string::npos && text.Title.find('\r') == std::string::npos);
    Check(text.Body.find('<') == std::string::npos && text.Body.find('>') == std::string::npos);
    Check(OnlyOurEntities(text.Body));
    // The value the bus carries is built without complaint from any of it.
    pv::glib::TVariant value = pv::sni::ToolTipValue(text);
    Check(value.Get() != nullptr && g_variant_is_normal_form(value.Get()));
    const std::string id = pv::sni::ItemId(tip);
    Check(g_utf8_validate(id.data(), static_cast<gssize>(id.size()), nullptr) && id.find('\0') == std::string::npos);
    return 0;
}
