/*
 * Reads a dbusmenu tree over D-Bus and flattens it into text lines. ReadMenuLayout calls
 * AboutToShow and then GetLayout, and ReadNode turns the nested (ia{sv}av) reply into TMenuNode
 * values recursively. Render prints one item per line and passes two things down the recursion:
 * whether the parent is an interface menu, and the previous line of the same sibling list, which
 * is used to drop repeats.
 */
#include "linux/menu_layout_reader.h"

#include <algorithm>

#include "linux/bus_test_support.h"

namespace pv::linuxapp::test {

namespace {

constexpr char kMenuInterface[] = "com.canonical.dbusmenu";

std::string StringOf(GVariant* properties, const char* name) {
    const gchar* text = nullptr;
    // The "&s" form borrows the text from the dictionary, so it is copied here before the caller
    // releases properties; a missing key gives "".
    return g_variant_lookup(properties, name, "&s", &text) ? std::string(text) : std::string();
}

TMenuNode ReadNode(GVariant* node) {
    TMenuNode out;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    // The @ forms return new references to the property dictionary and the child array, and both
    // are released at the end.
    g_variant_get(node, "(i@a{sv}@av)", &out.Id, &properties, &children);
    out.Type = StringOf(properties, "type");
    out.Label = StringOf(properties, "label");
    out.ToggleType = StringOf(properties, "toggle-type");
    out.ChildrenDisplay = StringOf(properties, "children-display");
    // Enabled and Visible keep their default of true when the key is absent, and are overwritten
    // only when it is present.
    gboolean flag = TRUE;
    if (g_variant_lookup(properties, "enabled", "b", &flag)) out.Enabled = flag;
    flag = TRUE;
    if (g_variant_lookup(properties, "visible", "b", &flag)) out.Visible = flag;
    // Without a toggle-state, ToggleState stays -1, which Render shows as unchecked.
    g_variant_lookup(properties, "toggle-state", "i", &out.ToggleState);
    if (GVariant* icon = g_variant_lookup_value(properties, "icon-data", G_VARIANT_TYPE_BYTESTRING)) {
        out.HasIcon = g_variant_get_size(icon) > 0;
        g_variant_unref(icon);
    }
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        out.Children.push_back(ReadNode(child));
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(properties);
    return out;
}

void Render(const TMenuNode& node, int depth, bool anInterface, const std::vector<std::string>& interfaceMenus,
            std::vector<std::string>& lines, std::string& previous) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    if (node.Type == "separator") {
        line += "---";
    } else {
        if (node.ToggleType == "checkmark")
            line += node.ToggleState == 1 ? "[x] " : "[ ] ";
        else if (node.ToggleType == "radio")
            line += node.ToggleState == 1 ? "(o) radio " : "( ) radio ";
        else
            line += node.Enabled ? "( ) " : "(-) ";
        std::string label = node.Label;
        // A disabled item labelled "Total: 3 MB" becomes "Total: *"; a label without ": " stays
        // whole.
        if (const std::size_t colon = label.find(": "); !node.Enabled && colon != std::string::npos)
            label = label.substr(0, colon + 2) + "*";
        if (anInterface) label = "*interface*";
        line += label;
        if (!node.Type.empty()) line += " type=" + node.Type;
        if (node.ChildrenDisplay == "submenu") line += " >";
        if (node.HasIcon) line += " +icon";
    }
    if (!node.Visible) line += " (hidden)";
    // previous belongs to one sibling list, so two consecutive identical siblings, such as two
    // items both shown as "*interface*", give one line; each child list starts from its own empty
    // string.
    if (line != previous) lines.push_back(line);
    previous = line;
    const bool interfaces = std::find(interfaceMenus.begin(), interfaceMenus.end(), node.Label) != interfaceMenus.end();
    std::string inner;
    for (const TMenuNode& child : node.Children) Render(child, depth + 1, interfaces, interfaceMenus, lines, inner);
}

}  // namespace

TMenuLayout ReadMenuLayout(GDBusConnection* bus, const std::string& busName, const std::string& path) {
    TMenuLayout layout;
    sni::test::Call(bus, busName, path, kMenuInterface, "AboutToShow", g_variant_new("(i)", 0));
    // Parent 0 is the root, depth -1 asks for every level, and an empty property list asks for all
    // properties.
    const sni::test::TReply reply = sni::test::Call(bus, busName, path, kMenuInterface, "GetLayout",
                                                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    // On a D-Bus error, Read stays false and Root stays an empty node.
    if (!reply.Ok()) {
        layout.Error = reply.ErrorName + ": " + reply.ErrorMessage;
        return layout;
    }
    GVariant* root = nullptr;
    g_variant_get(reply.Value.Get(), "(u@(ia{sv}av))", &layout.Revision, &root);
    layout.Root = ReadNode(root);
    g_variant_unref(root);
    layout.Read = true;
    return layout;
}

std::vector<std::string> RenderMenuLayout(const TMenuNode& root, const std::vector<std::string>& interfaceMenus) {
    std::vector<std::string> lines;
    std::string previous;
    for (const TMenuNode& child : root.Children) Render(child, 0, false, interfaceMenus, lines, previous);
    return lines;
}

}  // namespace pv::linuxapp::test
