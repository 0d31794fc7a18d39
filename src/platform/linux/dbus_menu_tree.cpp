/*
 * Copies a TMenuItem tree into numbered dbusmenu nodes and compares two such node maps. BuildNodes
 * walks the tree depth-first through TBuilder. Each child gets an id from the caller's TItemIds by
 * its stable key, plus its bus properties, with icon-data taken from the caller's TIconDataCache.
 * The build then prunes icons it did not ask for. Because the id table and cache outlive a build,
 * ids and encoded pictures carry over between versions of a menu. SameLayout compares two node
 * maps by ids and child order, and PropertyChanges compares them by property values per id.
 */
#include "platform/linux/dbus_menu_tree.h"

#include <algorithm>
#include <cstdlib>

#include "platform/linux/icon_store.h"
#include "platform/linux/png_encoder.h"
#include "platform/utf.h"

namespace pv::linuxsys {
namespace {

constexpr char16_t kMnemonicMark = u'&';
constexpr char16_t kLabelMnemonicMark = u'_';

// A picture of the list nearest the menu's size; of two as near, the larger (it scales down well).
const sni::TPicture* MenuPicture(const TPictures& pictures) {
    // The first picture is taken as it is, and later ones compete only by Width. For example, with
    // widths 24 and 8 both are 8 from 16, and 24 wins.
    const sni::TPicture* best = nullptr;
    for (const sni::TPicture& p : pictures) {
        if (best == nullptr) {
            best = &p;
            continue;
        }
        const int distance = std::abs(p.Width - kMenuPictureSize);
        const int bestDistance = std::abs(best->Width - kMenuPictureSize);
        if (distance < bestDistance || (distance == bestDistance && p.Width > best->Width)) best = &p;
    }
    return best;
}

GVariant* Text(const std::string& text) { return g_variant_new_string(text.c_str()); }

dbusmenu::TProperties ItemProperties(const TMenuItem& item, bool submenu, dbusmenu::TIconDataCache& icons) {
    dbusmenu::TProperties properties;
    const auto set = [&properties](const char* name, GVariant* value) {
        properties.insert_or_assign(name, glib::TVariant(value));
    };
    set("visible", g_variant_new_boolean(TRUE));
    if (item.IsSeparator()) {
        set("type", Text("separator"));
        return properties;
    }
    set("label", Text(MenuLabel(item.Caption)));
    set("enabled", g_variant_new_boolean(item.Enabled ? TRUE : FALSE));
    set("disposition", Text("normal"));
    if (item.Checked) {
        set("toggle-type", Text("checkmark"));
        set("toggle-state", g_variant_new_int32(1));
    }
    if (submenu) set("children-display", Text("submenu"));
    // A handle of 0 is skipped. A picture that cannot be encoded leaves icon-data out, so
    // PropertyChanges reports it as removed when it was there before.
    if (item.Picture != 0) {
        glib::TVariant data = icons.Get(item.Picture);
        if (!data.Empty()) properties.insert_or_assign("icon-data", std::move(data));
    }
    return properties;
}

struct TBuilder {
    const TItemKeyMaker& Keys;
    dbusmenu::TItemIds& Ids;
    dbusmenu::TIconDataCache& Icons;
    dbusmenu::TNodes Nodes;

    void AddChildren(const TMenuItem& parent, std::int32_t parentId, const std::string& parentKey, int level) {
        if (level > kMaxMenuLevels) return;
        std::unordered_map<std::string, int> seen;  // keys given twice under one parent
        for (const auto& child : parent.Items) {
            if (!child) continue;
            std::string key = Keys(*child, parentKey);
            // The count is kept per parent call, so the first "k" keeps its key, the second
            // becomes "k#2" and the third "k#3".
            if (const int n = seen[key]++; n > 0) key += "#" + std::to_string(n + 1);
            const std::int32_t id = Ids.IdOf(key);
            // A key maker that gives one key to items of two parents would make a node its own
            // ancestor; the later item is left out.
            if (Nodes.count(id) != 0) continue;
            // An item whose sub-items are cut off by the level limit is not a submenu, so it
            // becomes clickable when enabled.
            const bool submenu = !child->Items.empty() && level < kMaxMenuLevels;
            dbusmenu::TNode& node = Nodes[id];
            node.Parent = parentId;
            node.Properties = ItemProperties(*child, submenu, Icons);
            node.Clickable = child->Enabled && !child->IsSeparator() && !submenu;
            node.Choice = {id, key, child->Name, child->Key, child->Action, child->Command};
            Nodes[parentId].Children.push_back(id);
            if (submenu) AddChildren(*child, id, key, level + 1);
        }
    }
};

bool SameValue(const glib::TVariant& a, const glib::TVariant& b) {
    return g_variant_equal(a.Get(), b.Get()) != FALSE;
}

}  // namespace

std::string DefaultItemKey(const TMenuItem& item, const std::string& parentKey) {
    return parentKey + "/" + Utf16ToUtf8(item.Name) + ":" + std::to_string(item.Action) + ":" + Utf16ToUtf8(item.Key);
}

std::string MenuLabel(std::u16string_view caption) {
    std::u16string label;
    label.reserve(caption.size() + 1);
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char16_t c = caption[i];
        if (c == kLabelMnemonicMark) {
            label += u"__";
        } else if (c == kMnemonicMark && i + 1 < caption.size()) {
            ++i;
            if (caption[i] == kMnemonicMark) {
                label += kMnemonicMark;
            } else {
                label += kLabelMnemonicMark;
                label += caption[i] == kLabelMnemonicMark ? u"__" : std::u16string(1, caption[i]);
            }
        } else if (c != u'\0') {
            label += c;  // a '&' at the end marks nothing and stays
        }
    }
    return Utf16ToUtf8(label);
}

namespace dbusmenu {

std::int32_t TItemIds::IdOf(const std::string& key) {
    // Next_ advances only when the key is new, so a key seen again keeps its first id, and ids
    // start at 1, never the root's 0.
    const auto [it, added] = Ids_.try_emplace(key, Next_);
    if (added) ++Next_;
    return it->second;
}

std::int32_t TItemIds::Find(const std::string& key) const {
    const auto it = Ids_.find(key);
    return it == Ids_.end() ? -1 : it->second;
}

// A hit marks the entry so the next Prune keeps it, and the caller gets its own reference.
glib::TVariant TIconDataCache::Get(IconHandle icon) {
    if (auto it = Entries_.find(icon); it != Entries_.end()) {
        it->second.Used = true;
        return glib::TVariant(it->second.Value.Ref());
    }
    // A failure at any step caches nothing, so the handle is tried again on the next build.
    const auto pictures = IconPictures(icon);
    if (!pictures) return {};
    const sni::TPicture* picture = MenuPicture(*pictures);
    if (picture == nullptr) return {};
    const std::vector<std::uint8_t> png = EncodePng(*picture);
    if (png.empty()) return {};
    // The PNG bytes are copied into the variant, so the local vector may go.
    glib::TVariant value(g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png.data(), png.size(), 1));
    Entries_[icon] = {glib::TVariant(value.Ref()), true};
    return value;
}

// Two-phase marking keeps only entries asked for since the last Prune and clears their mark for
// the next round.
void TIconDataCache::Prune() {
    for (auto it = Entries_.begin(); it != Entries_.end();) {
        if (!it->second.Used) {
            it = Entries_.erase(it);
        } else {
            it->second.Used = false;
            ++it;
        }
    }
}

TNodes BuildNodes(const TMenuItem& root, const TItemKeyMaker& keys, TItemIds& ids, TIconDataCache& icons) {
    TBuilder builder{keys, ids, icons, {}};
    // The root has Parent -1 and, of the properties, only children-display.
    TNode& top = builder.Nodes[kMenuRootId];
    top.Parent = -1;
    top.Properties.insert_or_assign("children-display", glib::TVariant(Text("submenu")));
    builder.AddChildren(root, kMenuRootId, {}, 1);
    // Prune runs after each build, so the cache holds exactly the icons the new menu uses.
    icons.Prune();
    return std::move(builder.Nodes);
}

bool SameLayout(const TNodes& before, const TNodes& after) {
    // Parent fields are not compared. Equal sizes plus every id of `after` being found in `before`
    // means both maps have the same ids.
    if (before.size() != after.size()) return false;
    for (const auto& [id, node] : after) {
        const auto it = before.find(id);
        if (it == before.end() || it->second.Children != node.Children) return false;
    }
    return true;
}

std::vector<TPropertyChange> PropertyChanges(const TNodes& before, const TNodes& after) {
    std::vector<TPropertyChange> changes;
    for (const auto& [id, node] : after) {
        const auto old = before.find(id);
        if (old == before.end()) continue;
        TPropertyChange change{id, {}, {}};
        for (const auto& [name, value] : node.Properties) {
            const auto was = old->second.Properties.find(name);
            if (was == old->second.Properties.end() || !SameValue(was->second, value))
                change.Updated.insert_or_assign(name, glib::TVariant(value.Ref()));
        }
        // A property that disappeared, such as icon-data or toggle-state, is listed by name so the
        // host drops it.
        for (const auto& [name, value] : old->second.Properties)
            if (node.Properties.count(name) == 0) change.Removed.push_back(name);
        if (!change.Updated.empty() || !change.Removed.empty()) changes.push_back(std::move(change));
    }
    // Iteration over the unordered map has no set order, so changes are sorted by id to give a
    // repeatable order.
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    return changes;
}

}  // namespace dbusmenu
}  // namespace pv::linuxsys
