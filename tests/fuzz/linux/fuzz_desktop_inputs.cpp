// What the desktop hands the program: GTK's settings file (any bytes), the settings portal's values
// (any serialised value), and texts that become a notification's body. The first byte picks one.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/linux/desktop_scheme.h"
#include "platform/linux/notifications.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void GtkSettings(std::string_view input) {
    // The rest splits at its first NUL: the file, then the GTK_THEME value.
    const std::size_t cut = input.find('\0');
    const std::string_view file = input.substr(0, cut);
    const std::string theme = cut == std::string_view::npos ? std::string() : std::string(input.substr(cut + 1));
    // Without a theme named anywhere, nothing makes the panel light.
    if (file.find("gtk-theme-name") == std::string_view::npos) Check(!pv::linuxsys::GtkSettingsAreLight(file, nullptr));
    pv::linuxsys::GtkSettingsAreLight(file, theme.c_str());
}

void PortalValue(std::string_view input) {
    // Serialised data must be aligned: a copy of GLib's own.
    gpointer copy = g_memdup2(input.data(), input.size());
    GVariant* value = g_variant_new_from_data(G_VARIANT_TYPE_VARIANT, copy, input.size(), FALSE, g_free, copy);
    g_variant_ref_sink(value);
    pv::linuxsys::PortalSchemeIsLight(value);
    g_variant_unref(value);
}

void Body(std::string_view input) {
    std::u16string text(input.size() / 2, u'\0');
    std::memcpy(text.data(), input.data(), text.size() * 2);
    const std::string body = pv::linuxsys::NotificationBody(text);
    Check(g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr));
    for (std::size_t i = 0; i < body.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        Check(c != '<' && c != '>' && (c >= 0x20 || c == '\n') && c != 0x7F);
        if (c == '&') {
            const std::string_view rest(body.data() + i, body.size() - i);
            Check(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;"));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: GtkSettings(rest); break;
    case 1: PortalValue(rest); break;
    default: Body(rest); break;
    }
    return 0;
}
