#include <gtk/gtk.h>

#include <cstddef>
#include <type_traits>

#include "linuxwindow/gtk_settings_window.h"

// The module's entry point: GTK initialised on the first call (on the program's default main
// context, which the program's loop runs), then the window.
extern "C" __attribute__((visibility("default"))) pv::linuxwindow::ISettingsWindow* PvCreateSettingsWindow(
    pv::linuxwindow::ISettingsWindowHost* host, char* error, std::size_t errorSize) {
    const auto fail = [error, errorSize](const char* message) -> pv::linuxwindow::ISettingsWindow* {
        if (error != nullptr && errorSize > 0) g_strlcpy(error, message, errorSize);
        return nullptr;
    };
    if (host == nullptr) return fail("no host for the settings window");
    if (gtk_init_check(nullptr, nullptr) == FALSE) return fail("GTK cannot open the display");
    try {
        return pv::linuxwindow::MakeGtkSettingsWindow(*host).release();
    } catch (...) {
        return fail("the settings window could not be made");
    }
}
static_assert(std::is_same_v<decltype(&PvCreateSettingsWindow), pv::linuxwindow::TCreateSettingsWindow>);
