#pragma once
// The tray icons' menus as a panel shows them: the program's context menu of the icon's interface,
// led by the tip's facts as lines that do nothing (some panels, GNOME's among them, show no tips)
// and by the left click's action (they open the menu on a left click too).
#include <cstdint>

#include "platform/linux/dbus_menu_tree.h"
#include "platform/menu.h"

namespace pv {
class TProgram;
class TTrayIcon;
struct TInterfaceEntry;
}  // namespace pv

namespace pv::linuxapp {

// The size of a menu item's picture in the panel's menus.
inline constexpr int kPanelMenuPictureSize = 16;

class TPanelMenus {
public:
    explicit TPanelMenus(TProgram& program) : Program_(program) {}

    // The menu of the icon with this number, made anew; null when no shown icon has the number.
    // Valid until the next call of either method.
    const TMenuItem* MenuOf(std::uint32_t iconId);
    // An item of the icon's menu was chosen: the item of a menu made anew that stands for the same
    // command runs (nothing when there is none, or it is disabled).
    void Chosen(std::uint32_t iconId, const linuxsys::TMenuChoice& choice);

private:
    TMenuItem* Build(std::uint32_t iconId);

    TProgram& Program_;
};

}  // namespace pv::linuxapp
