#pragma once
// Menus as data: the units build and change them, the backend renders them and reports clicks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/icons.h"

namespace pv {

struct TMenuItem {
    using TClick = std::function<void(TMenuItem&)>;

    std::u16string Name;     // the control's name, e.g. "MenuItemExit"
    std::u16string Caption;  // "-" makes a separator
    // What the item stands for, by which its click handler finds it again: an interface's key, a
    // language's id.
    std::u16string Key;
    bool Checked = false;
    bool Enabled = true;
    bool Default = false;
    // What a click on the item does: a value of its owner's command enumeration.
    int Action = 0;
    std::uint16_t Command = 0;  // fixed command id of a menu-bar item (0: the renderer picks one)
    int ImageIndex = -1;
    IconHandle Picture = 0;  // drawn beside the caption in place of ImageIndex's (not owned); 0: none
    TClick OnClick;
    std::vector<std::unique_ptr<TMenuItem>> Items;

    TMenuItem* Add(std::u16string name, std::u16string caption = {}) {
        auto item = std::make_unique<TMenuItem>();
        item->Name = std::move(name);
        item->Caption = std::move(caption);
        Items.push_back(std::move(item));
        return Items.back().get();
    }
    bool IsSeparator() const { return Caption == u"-"; }
    // Depth-first search by name; nullptr when absent.
    TMenuItem* Find(std::u16string_view name) {
        if (Name == name) return this;
        for (auto& it : Items)
            if (TMenuItem* f = it->Find(name)) return f;
        return nullptr;
    }
};

}  // namespace pv
