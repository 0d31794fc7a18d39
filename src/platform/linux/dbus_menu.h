#pragma once
// A panel item's menu over com.canonical.dbusmenu (version 3): the object a StatusNotifierItem's
// Menu property points to. The caller gives the menu as TMenuItem trees; the module keeps its own
// copy of what the protocol needs, answers the host's calls and reports the chosen item.
//
// Ids are stable: each item's id comes from its stable key (see TItemKeyMaker), first come, first
// numbered, never reused while the module lives. A menu given again raises the layout's revision
// and sends LayoutUpdated only when items came, went or moved; changed captions, states and
// pictures are sent as ItemsPropertiesUpdated with only the changed values; an unchanged menu
// sends nothing.
//
// Every method checks its arguments and answers bad calls with org.freedesktop.DBus.Error.InvalidArgs
// (or lists the bad ids where the method has idErrors; GetGroupProperties leaves out ids that are
// gone and refuses only a list of which none is known). Nothing from the bus is run: a "clicked"
// event on an enabled item calls the Activated handler with the item's identity, from an idle
// callback after the call was answered. The menu has no radio items: TMenuItem knows none, and a
// checked item shows as a checkmark.
//
// Runs in the GLib main context that is the thread's default when the menu is made; its methods
// are called on that thread, and the handlers are called there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "platform/linux/dbus_menu_tree.h"
#include "platform/menu.h"

namespace pv::linuxsys {

inline constexpr char kDbusMenuInterface[] = "com.canonical.dbusmenu";
inline constexpr std::uint32_t kDbusMenuVersion = 3;
// Longer id, event and property-name lists are refused.
inline constexpr std::size_t kMaxDbusMenuListLength = 1024;
// The deepest recursionDepth GetLayout takes (-1 asks for every level).
inline constexpr std::int32_t kMaxLayoutDepth = 64;

struct TDbusMenuHandlers {
    // A "clicked" event on an enabled item without sub-items. The handler may give a new menu.
    std::function<void(const TMenuChoice& choice)> Activated;
    // A menu (the root or a submenu) is about to open: the handler may give a fresh menu with
    // SetMenu before the host reads it.
    std::function<void()> AboutToShow;
};

class TDbusMenu {
public:
    // Exports the menu object at `path` on the connection (which it keeps a reference to), with an
    // empty menu. Throws EError when the object cannot be exported (the path is taken or invalid).
    TDbusMenu(GDBusConnection* connection, const std::string& path, TDbusMenuHandlers handlers,
              TItemKeyMaker keys = DefaultItemKey);
    // Withdraws the object; a click waiting for its idle callback is dropped.
    ~TDbusMenu() noexcept;
    TDbusMenu(const TDbusMenu&) = delete;
    TDbusMenu& operator=(const TDbusMenu&) = delete;

    // The menu from now on: the root's sub-items are the menu's items (the root's own caption is
    // not shown). Copied; the caller's items may change or go right after.
    void SetMenu(const TMenuItem& root);

    const std::string& Path() const;
    std::uint32_t Revision() const;
    // The id given for a stable key; -1 when no item had that key yet.
    std::int32_t ItemId(const std::string& itemKey) const;

    struct TImpl;

private:
    std::shared_ptr<TImpl> Impl_;  // shared with the bus registration while a call runs
};

}  // namespace pv::linuxsys
