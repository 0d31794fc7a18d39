#pragma once
// The main window as the program's parts see it. The parts keep the window's state and decisions;
// the backend's window mirrors them onto the real window and turns its system's events into the
// program's named calls. Each part sees only the side of the window it needs.
#include <cstdint>
#include <string>

#include "iconsets/icon_sets.h"
#include "platform/icons.h"
#include "platform/types.h"

namespace pv {

struct TMenuItem;
struct TSettingsControls;

// The settings window: its place, its visibility, its caption, its menu bar and its controls.
class ISettingsView {
public:
    virtual ~ISettingsView() = default;
    virtual WindowHandle Handle() const = 0;
    // The window's rectangle in screen coordinates.
    virtual TRect BoundsRect() const = 0;
    // Gives the window exactly these bounds, also when they move it onto a monitor of another scale
    // (the window's DPI then becomes that monitor's, and the size stays as given).
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    // The window's DPI now (96 = 100 %).
    virtual std::uint32_t Dpi() const = 0;
    // The size of the window's rectangle at a DPI: the design client area scaled to it, with the
    // frame and the menu bar as the system draws them at that DPI.
    virtual TSize BoundsSizeAtDpi(std::uint32_t dpi) const = 0;
    // Whether the window is shown (its visible style is set, even when minimised).
    virtual bool Visible() const = 0;
    virtual bool Minimized() const = 0;
    // ShowWindow on the window.
    virtual void ShowWindow(int command) = 0;
    // Shows the window and brings it to the top of the windows.
    virtual void Show() = 0;
    // Hides the window; the program goes on in the tray.
    virtual void Hide() = 0;
    virtual void SetCaption(const std::u16string& caption) = 0;
    // The menu bar changed (captions, check marks, items): render it again from the model.
    virtual void MenuChanged(const TMenuItem& mainMenu) = 0;
    // The controls' state changed: mirror it onto the real controls.
    virtual void ControlsChanged(const TSettingsControls& controls) = 0;
    // Whether the window's lists take the icon sets' light pictures (a light window) or their dark
    // ones; a window that does not follow a theme stays light.
    virtual bool LightWindowPictures() const { return kLightWindowPictures; }
};

// The tray icons' menus: the window that owns them and receives the queued clicks.
class ITrayMenuView {
public:
    virtual ~ITrayMenuView() = default;
    // Asks for the program's TrayActionDue later, from the event loop, after the events already
    // waiting (a tray click is not handled inside the icon's own event).
    virtual void PostTrayAction() = 0;
    // Before a menu: brings the application's window to the foreground (a menu closes on a click
    // elsewhere only then) and handles the messages already waiting, newer tray clicks among them.
    // False when the program's message loop is to end; then no menu is shown.
    virtual bool PrepareMenu() = 0;
    // Shows the menu at the screen point with the pictures of its items (their Picture) and waits
    // until an item is chosen or the menu is dismissed. Returns the chosen command item, or nullptr.
    virtual TMenuItem* TrackMenu(TMenuItem& menu, TPoint at) = 0;
    // Closes the menu that TrackMenu shows, if any (its TrackMenu then returns nullptr).
    virtual void CancelMenu() = 0;
    // What the menus show may have changed (interfaces came or went, the language changed). A view
    // whose menus are held ready ahead of a click (a panel's) makes them anew; one that makes its
    // menu at the click has nothing to do.
    virtual void MenusMayHaveChanged() {}
};

// The whole window, as the program's lifetime sees it: created once, and its message loop.
class IMainWindowView : public ISettingsView, public ITrayMenuView {
public:
    // Creates the real window when it does not exist yet (it is created hidden).
    virtual void HandleNeeded() = 0;
    // Ends the outermost message loop (also from inside a nested loop such as a menu's).
    virtual void EndMessageLoop() = 0;
};

}  // namespace pv
