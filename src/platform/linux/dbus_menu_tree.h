#pragma once
// A menu as com.canonical.dbusmenu publishes it: the program's TMenuItem tree copied into numbered
// nodes with their bus properties, the ids kept stable per item key, and the differences between
// two versions of a menu. Used by TDbusMenu (dbus_menu.h).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/icons.h"
#include "platform/linux/glib_handles.h"
#include "platform/menu.h"

namespace pv::linuxsys {

// The id of a menu's root; items are numbered from 1.
inline constexpr std::int32_t kMenuRootId = 0;
// Items below this many levels under the root are left out (the program's menus have three).
inline constexpr int kMaxMenuLevels = 16;
// The size menus draw their pictures at; of an icon's pictures the nearest one is published.
inline constexpr int kMenuPictureSize = 16;

// What is kept of a chosen item to run it: the item's identity in the program's terms, never its
// caption or its click handler (the caller's items may be gone by the time of the click).
struct TMenuChoice {
    std::int32_t Id = 0;
    std::string ItemKey;  // the stable key the id was given for
    std::u16string Name;
    std::u16string Key;
    int Action = 0;
    std::uint16_t Command = 0;
    bool operator==(const TMenuChoice&) const = default;
};

// The stable key of an item, given its parent's key: the same key for "the same" item across
// versions of a menu gives it the same id. Items of one parent whose keys are equal are told apart
// by their order.
using TItemKeyMaker = std::function<std::string(const TMenuItem& item, const std::string& parentKey)>;

// The parent's key, the item's name, action and key (an interface's key, a language's id): the
// caption stays out, so a change of language keeps every id.
std::string DefaultItemKey(const TMenuItem& item, const std::string& parentKey);

// The caption as a dbusmenu label: "&x" marks the mnemonic as "_x", "&&" is a literal '&', a literal
// '_' is doubled; text that is not valid UTF-16 is repaired.
std::string MenuLabel(std::u16string_view caption);

namespace dbusmenu {

using TProperties = std::map<std::string, glib::TVariant, std::less<>>;

struct TNode {
    std::int32_t Parent = kMenuRootId;
    std::vector<std::int32_t> Children;
    TProperties Properties;
    // An enabled item without sub-items that is not a separator: a click runs it.
    bool Clickable = false;
    TMenuChoice Choice;
};

using TNodes = std::unordered_map<std::int32_t, TNode>;

// Ids by item key: first come, first numbered, never reused while the table lives.
class TItemIds {
public:
    std::int32_t IdOf(const std::string& key);
    // -1 when the key was never numbered.
    std::int32_t Find(const std::string& key) const;

private:
    std::unordered_map<std::string, std::int32_t> Ids_;
    std::int32_t Next_ = kMenuRootId + 1;
};

// The icon-data values of the pictures published last, by icon handle (a handle's pictures never
// change), so that a menu given again costs no encoding.
class TIconDataCache {
public:
    // The PNG bytes of the icon's picture nearest kMenuPictureSize; empty for a dead handle.
    glib::TVariant Get(IconHandle icon);
    // Forgets every entry not asked for since the last call.
    void Prune();

private:
    struct TEntry {
        glib::TVariant Value;
        bool Used = false;
    };
    std::unordered_map<IconHandle, TEntry> Entries_;
};

// The nodes of a menu, the root under kMenuRootId.
TNodes BuildNodes(const TMenuItem& root, const TItemKeyMaker& keys, TItemIds& ids, TIconDataCache& icons);

// True when both have the same ids with the same children in the same order.
bool SameLayout(const TNodes& before, const TNodes& after);

struct TPropertyChange {
    std::int32_t Id = 0;
    TProperties Updated;
    std::vector<std::string> Removed;
};
// Per item present in both, the properties that are new or changed and those that went away.
std::vector<TPropertyChange> PropertyChanges(const TNodes& before, const TNodes& after);

}  // namespace dbusmenu
}  // namespace pv::linuxsys
