#pragma once
// Native menus built from menu items: popup menus and menu bars, separators, check marks, grayed
// and default (bold) items, submenus, "&" as the access-key mark, and the pictures of an image list
// as 32-bit premultiplied bitmaps (they keep their alpha).
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <vector>

#include "platform/menu.h"
#include "platform/win32/handles.h"

namespace pv::win32 {

struct MenuBuildOptions {
    // A menu bar (for SetMenu) instead of a popup menu; its submenus are popup menus either way.
    bool Bar = false;
    // The pictures of the items' ImageIndex; none without a list.
    HIMAGELIST Images = nullptr;
    // The id of the first command item without a fixed one (TMenuItem::Command == 0); the next
    // ones count up from it in the order of the items, submenus depth first.
    UINT FirstCommand = 1;
};

// A built menu: the native menu, its command items by id and the bitmaps it shows (they live as
// long as the menu).
struct BuiltMenu {
    UniqueMenu Menu;
    std::map<UINT, TMenuItem*> Commands;
    std::vector<UniqueGdiObject> Bitmaps;

    // The command item of an id, or nullptr.
    TMenuItem* Command(UINT id) const;
};

// The native menu of the items' children; an item with children becomes a submenu, "-" a separator.
BuiltMenu BuildMenu(TMenuItem& items, const MenuBuildOptions& options = {});

// A top-down 32-bit DIB section with premultiplied alpha, of the picture's size, holding picture
// `index` of the image list; nullptr when there is no such picture.
HBITMAP PremultipliedBitmap(HIMAGELIST images, int index);
// The same for an icon (at its own size).
HBITMAP PremultipliedBitmap(HICON icon);

// Handles the messages already waiting in this thread's queue; false when they held the end of the
// message loop (left in the queue for the loop that owns it).
bool DispatchWaitingMessages();
// Brings the owner window to the foreground (a menu closes on a click elsewhere only then) and
// handles the messages already waiting; false as DispatchWaitingMessages.
bool PrepareMenuFor(HWND owner);
// Shows the items as a popup menu at the point and waits; then lets the owner's queue wake
// (WM_NULL). The chosen command item, or nullptr.
TMenuItem* TrackMenuAt(TMenuItem& items, HIMAGELIST images, HWND owner, POINT at);

}  // namespace pv::win32
