#pragma once
// How the tray icons' shell requests reach the panel on Linux: each icon (its window and number)
// is one StatusNotifierItem. What only the program knows is given here once, before the first icon.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/linux/dbus_menu_tree.h"
#include "platform/linux/status_notifier.h"
#include "platform/menu.h"
#include "platform/types.h"

namespace pv::linuxsys {

struct TPanelSetup {
    // The stable key an icon's item Id is made from (the interface's key), by the icon's number;
    // empty text: the number itself makes the Id.
    std::function<std::u16string(std::uint32_t iconId)> KeyOf;
    // Where the service's one-line news goes (no panel yet); standard error when not given.
    sni::TReport Report;
    // With both, every icon has a menu in the panel: the menu of an icon by its number, made anew
    // when the icon comes and before its menu opens (null: an empty menu); and an item of it chosen.
    std::function<const TMenuItem*(std::uint32_t iconId)> MenuOf;
    std::function<void(std::uint32_t iconId, const TMenuChoice& choice)> MenuChosen;
};
void SetUpPanel(TPanelSetup setup);

// The service behind the icons; null before the first icon was added, and after ClosePanel.
sni::TStatusNotifierService* PanelService();

// Makes every shown icon's menu anew (see TPanelSetup::MenuOf); nothing without menus.
void RefreshPanelMenus();

// Takes every item off the bus (the program's end).
void ClosePanel() noexcept;

}  // namespace pv::linuxsys
