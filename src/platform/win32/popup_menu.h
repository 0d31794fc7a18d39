#pragma once
// Popup menus built from menu items, with the pictures of an image list as 32-bit premultiplied
// bitmaps (they keep their alpha), default items in bold, and "&" as the access-key mark.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/menu.h"
#include "platform/win32/handles.h"

namespace pv::win32 {

// A built menu: the native menu, its command items by id (index + 1) and the bitmaps it shows.
struct BuiltMenu {
    UniqueMenu Menu;
    std::vector<TMenuItem*> Commands;
    std::vector<UniqueGdiObject> Bitmaps;
};

// A 16 x 16 (or the picture's size) top-down 32-bit DIB section with premultiplied alpha holding
// picture `index` of the image list; nullptr when there is no such picture.
HBITMAP PremultipliedBitmap(HIMAGELIST images, int index);

void BuildPopupMenu(TMenuItem& items, HIMAGELIST images, BuiltMenu& out);

// Brings the owner window to the foreground and handles the messages already waiting; false when
// they held the end of the message loop (left in the queue for the loop that owns it).
bool PrepareMenuFor(HWND owner);
// Shows the menu at the point and waits; then lets the owner's queue wake (WM_NULL). The chosen
// command item, or nullptr.
TMenuItem* TrackMenuAt(TMenuItem& items, HIMAGELIST images, HWND owner, POINT at);

}  // namespace pv::win32
