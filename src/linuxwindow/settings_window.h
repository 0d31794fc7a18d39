#pragma once
// The settings window on Linux, as the program and the window's module see each other. The window
// lives in a module of its own (it links GTK, which the program loads only when the window is first
// shown); the two sides meet through these two interfaces and the module's one entry point, and
// nothing else: the module calls the program only through ISettingsWindowHost.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings_controls.h"
#include "platform/menu.h"
#include "platform/types.h"

namespace pv::linuxwindow {

// One picture of an icon set's preview row, ready to draw: its place and size in device pixels in
// the row, and its pixels (top-down rows of 0xAARRGGBB, straight alpha, Size x Size of them).
struct TPreviewPicture {
    int X = 0;
    int Y = 0;
    int Size = 0;
    std::vector<std::uint32_t> Pixels;
};

// What the window asks of the program: the user's actions as the settings form's named calls, and
// the pictures of the icon sets' previews.
class ISettingsWindowHost {
public:
    virtual ~ISettingsWindowHost() = default;
    virtual void ControlClicked(TControlId id) = 0;
    virtual void ComboSelect(TControlId id, int index) = 0;
    virtual void LabelHover(TControlId id, bool inside) = 0;
    // An item of the menu bar was chosen (an item of the model last given to MenuChanged).
    virtual void MenuItemClicked(TMenuItem& item) = 0;
    // The window's close button (or the window manager's close): the window goes, the program stays.
    virtual void CloseClicked() = 0;
    // The preview of icon set `index` in a row of width x height device pixels at a DPI (96 per
    // scale step); empty when there is no such set.
    virtual std::vector<TPreviewPicture> IconSetPreview(int index, int width, int height, int dpi) = 0;
};

// The real window, as the program drives it (screen measures in device pixels).
class ISettingsWindow {
public:
    virtual ~ISettingsWindow() = default;
    virtual void SetCaption(const std::u16string& caption) = 0;
    // The menu bar from the model; the model outlives the window's use of it (until the next call).
    virtual void MenuChanged(const TMenuItem& mainMenu) = 0;
    virtual void ControlsChanged(const TSettingsControls& controls) = 0;
    virtual TRect BoundsRect() const = 0;
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual std::uint32_t Dpi() const = 0;
    // Shows the window in front; the first show after a hide without SetBounds centres it on the
    // monitor of the pointer.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Restore() = 0;
    virtual bool Minimized() const = 0;
    // Whether the window's theme is light (dark text), which decides the previews' pictures.
    virtual bool LightTheme() const = 0;
    // The desktop prefers a dark look: the window takes its theme's dark variant.
    virtual void SetPreferDark(bool dark) = 0;
    // A message box over the window (error, warning or information by `kind`, as a notification's),
    // with an OK button; it does not wait: the program goes on, the box goes with its OK or Escape.
    virtual void ShowMessage(const std::u16string& caption, const std::u16string& text, int kind) = 0;
};

// The kinds of ShowMessage.
inline constexpr int kMessagePlain = 0;
inline constexpr int kMessageInformation = 1;
inline constexpr int kMessageWarning = 2;
inline constexpr int kMessageError = 3;

// The module's entry point, looked up by this name: initialises GTK and makes the window (hidden).
// On failure it returns nullptr and writes a message (UTF-8, NUL-terminated, cut to the room).
inline constexpr char kCreateSettingsWindowSymbol[] = "PvCreateSettingsWindow";
using TCreateSettingsWindow = ISettingsWindow* (*)(ISettingsWindowHost* host, char* error, std::size_t errorSize);

// The module's file name, beside the program or in <prefix>/lib/pulsivo.
inline constexpr char kSettingsWindowModule[] = "pulsivo-settings-gtk.so";

}  // namespace pv::linuxwindow
