#pragma once
// The settings window made with GTK 3: the form's controls on a fixed layout, the menu bar from the
// menu model, the icon sets' previews drawn at the window's scale. GTK must be initialised.
#include <memory>

#include "linuxwindow/settings_window.h"

namespace pv::linuxwindow {

// The window, hidden, reporting to `host` (which outlives it). Its GTK widgets carry the names of
// the controls and of the menu items of the model, so that they can be found by name.
std::unique_ptr<ISettingsWindow> MakeGtkSettingsWindow(ISettingsWindowHost& host);

// The design measures scaled for GTK's controls, which stand larger than the classic ones the
// design was drawn for (in GTK's logical pixels; GTK scales them again for the screen).
inline constexpr int kLayoutNumerator = 5;
inline constexpr int kLayoutDenominator = 4;
constexpr int LayoutPixels(int designPixels) { return designPixels * kLayoutNumerator / kLayoutDenominator; }

}  // namespace pv::linuxwindow
