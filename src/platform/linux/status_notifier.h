#pragma once
// The program's icons in the panels of Linux desktops: one StatusNotifierItem per shown icon on
// the session bus, registered with the panel's org.kde.StatusNotifierWatcher.
//
// Each item has a bus connection of its own, owning org.kde.StatusNotifierItem-<pid>-<n> with its
// object at /StatusNotifierItem (the one path every host activates). The item publishes
// IconPixmap, ToolTip, Title, Id, Category "Hardware", Status, ItemIsMenu false and Menu
// "/NO_DBUSMENU" (the path hosts know as "no dbusmenu": they then call ContextMenu on a right
// click), or, when the handlers take menus, Menu kMenuPath with a com.canonical.dbusmenu object
// there on the item's connection. A watcher that starts late or restarts gets every item; without
// one the service waits and says so once through its report function.
//
// Everything runs in the GLib main context that is the thread's default when the service is
// made; its methods are called on that thread, and the handlers are called there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/dbus_menu_tree.h"
#include "platform/linux/panel_icon.h"
#include "platform/menu.h"

namespace pv::sni {

enum class TScrollOrientation { Vertical, Horizontal };

// What the panel's host asks of an icon, by the caller's icon number. x and y are the screen
// position the host gives (0, 0 when it knows none).
struct TPanelHandlers {
    std::function<void(std::uint32_t icon, int x, int y)> Activate;           // primary (left) click
    std::function<void(std::uint32_t icon, int x, int y)> SecondaryActivate;  // middle click
    std::function<void(std::uint32_t icon, int x, int y)> ContextMenu;        // right click
    std::function<void(std::uint32_t icon, int delta, TScrollOrientation orientation)> Scroll;
    // With these, every item has a menu (com.canonical.dbusmenu at kMenuPath, its Menu property):
    // before it opens the handler gives its items (SetMenu); a chosen item is reported.
    std::function<void(std::uint32_t icon)> MenuAboutToShow;
    std::function<void(std::uint32_t icon, const linuxsys::TMenuChoice& choice)> MenuActivated;
};

// One line of text for the user (no line break); by default written to standard error.
using TReport = std::function<void(const std::string& line)>;

inline constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
inline constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
inline constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
inline constexpr char kItemPath[] = "/StatusNotifierItem";
inline constexpr char kNoMenuPath[] = "/NO_DBUSMENU";
inline constexpr char kMenuPath[] = "/MenuBar";
inline constexpr char kNoWatcherMessage[] =
    "pulsivo: no StatusNotifierWatcher on the session bus; the icons appear when a panel starts";

class TStatusNotifierService {
public:
    // Connects to the session bus and starts looking for the watcher. Throws EError when there is
    // no session bus to connect to.
    explicit TStatusNotifierService(TPanelHandlers handlers, TReport report = {});
    ~TStatusNotifierService() noexcept;
    TStatusNotifierService(const TStatusNotifierService&) = delete;
    TStatusNotifierService& operator=(const TStatusNotifierService&) = delete;

    // Shows a new icon under the caller's number. False (and nothing shown) when the number is in
    // use, a picture is invalid (see IsValidPicture) or the bus refuses the item.
    bool Add(std::uint32_t icon, const TPanelIcon& content);
    // Changes a shown icon; only the values that really changed are replaced and signalled, so
    // an unchanged icon costs no bus message. The key stays the one given to Add. False when the
    // number is unknown or a picture is invalid (then nothing changes).
    bool Modify(std::uint32_t icon, const TPanelIcon& content);
    // Takes the icon out of the panel (its bus name goes away). False when the number is unknown.
    bool Remove(std::uint32_t icon);
    // The icon's menu from now on (see TDbusMenu::SetMenu). False when the number is unknown or
    // the items have no menus.
    bool SetMenu(std::uint32_t icon, const TMenuItem& root);

    bool Has(std::uint32_t icon) const;
    std::size_t Count() const;
    // The item's bus name ("" for an unknown number).
    std::string BusName(std::uint32_t icon) const;
    // True while a watcher owns its name on the bus.
    bool WatcherPresent() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl_;
};

}  // namespace pv::sni
