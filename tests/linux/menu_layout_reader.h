#pragma once
// A panel host's view of a com.canonical.dbusmenu menu: the whole tree of one GetLayout reply, and
// a rendering of it as lines that tests compare with the menu they expect.
#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pv::linuxapp::test {

struct TMenuNode {
    std::int32_t Id = 0;
    std::string Type;  // "" (standard) or "separator"
    std::string Label;
    std::string ToggleType;       // "", "checkmark" or "radio"
    std::int32_t ToggleState = -1;
    std::string ChildrenDisplay;  // "submenu" for a submenu
    bool Enabled = true;
    bool Visible = true;
    bool HasIcon = false;  // a non-empty icon-data
    std::vector<TMenuNode> Children;
};

struct TMenuLayout {
    bool Read = false;
    std::string Error;  // the D-Bus error when it could not be read
    std::uint32_t Revision = 0;
    TMenuNode Root;
};

// AboutToShow(0), then GetLayout(0, -1, []) of the menu at `path` of `busName`, running the thread's
// main context until the answers come (the menu may be served on it).
TMenuLayout ReadMenuLayout(GDBusConnection* bus, const std::string& busName, const std::string& path = "/MenuBar");

// One line per item below the root, indented two spaces per level:
//   "---" a separator; "(-)" a disabled item, "( )" an enabled one, "[x]"/"[ ]" a checkmark toggle,
//   "(o)"/"( )" with "radio" a radio toggle; then the label; " >" when it opens a submenu, " +icon"
//   when it has a picture, " (hidden)" when not visible.
// A disabled item's label keeps only what comes up to ": " and a "*" (the tip's amounts); the items
// of a submenu labelled one of `interfaceMenus` read "*interface*", and a line that repeats the one
// before it at the same depth is left out (the machine's interfaces, whatever they are and however
// many come and go meanwhile).
std::vector<std::string> RenderMenuLayout(const TMenuNode& root, const std::vector<std::string>& interfaceMenus);

}  // namespace pv::linuxapp::test
