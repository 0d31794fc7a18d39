#include "linuxapp/panel_menus.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/program.h"
#include "app/tray_menus.h"

namespace pv::linuxapp {

namespace {

// The item of a menu tree that stands for the chosen command; null when none does.
TMenuItem* FindChoice(TMenuItem& menu, const linuxsys::TMenuChoice& choice) {
    for (const auto& item : menu.Items) {
        if (!item->IsSeparator() && item->Action == choice.Action && item->Key == choice.Key &&
            item->Name == choice.Name && item->Command == choice.Command && item->OnClick)
            return item.get();
        if (TMenuItem* inner = FindChoice(*item, choice)) return inner;
    }
    return nullptr;
}

// The tip's lines, each a line that does nothing, then a separator, at the menu's top; the default
// item (the left click's action) right below them.
void LeadWithTipAndDefault(TMenuItem& menu, const std::u16string& tip) {
    const auto isDefault = [](const std::unique_ptr<TMenuItem>& item) { return item->Default; };
    if (const auto it = std::find_if(menu.Items.begin(), menu.Items.end(), isDefault); it != menu.Items.end()) {
        std::unique_ptr<TMenuItem> item = std::move(*it);
        menu.Items.erase(it);
        menu.Items.insert(menu.Items.begin(), std::move(item));
    }
    std::vector<std::unique_ptr<TMenuItem>> lead;
    std::size_t start = 0;
    while (start <= tip.size() && !tip.empty()) {
        const std::size_t end = std::min(tip.find(u'\n', start), tip.size());
        std::u16string_view text = std::u16string_view(tip).substr(start, end - start);
        if (!text.empty() && text.back() == u'\r') text.remove_suffix(1);  // tips break lines with CR LF
        auto line = std::make_unique<TMenuItem>();
        line->Caption = LiteralCaption(text);
        line->Enabled = false;
        if (!line->Caption.empty()) lead.push_back(std::move(line));
        start = end + 1;
    }
    if (lead.empty()) return;
    auto separator = std::make_unique<TMenuItem>();
    separator->Caption = u"-";
    lead.push_back(std::move(separator));
    menu.Items.insert(menu.Items.begin(), std::make_move_iterator(lead.begin()), std::make_move_iterator(lead.end()));
}

}  // namespace

TMenuItem* TPanelMenus::Build(std::uint32_t iconId) {
    TInterfaceList* intfs = Program_.Intfs();
    TTrayDisplay* display = Program_.Display();
    TTrayMenus* menus = Program_.Menus();
    if (intfs == nullptr || display == nullptr || menus == nullptr || Program_.Exiting()) return nullptr;
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (intfs->Next(i, e)) {
        const TTrayIcon* icon = display->TrayIconOf(*e);
        if (icon == nullptr || icon->NotifyData().ID != iconId) continue;
        TMenuItem& menu = menus->BuildIntfMenu(*e, kPanelMenuPictureSize);
        LeadWithTipAndDefault(menu, icon->Hint());
        return &menu;
    }
    return nullptr;
}

const TMenuItem* TPanelMenus::MenuOf(std::uint32_t iconId) { return Build(iconId); }

void TPanelMenus::Chosen(std::uint32_t iconId, const linuxsys::TMenuChoice& choice) {
    TMenuItem* menu = Build(iconId);
    if (menu == nullptr) return;
    if (TMenuItem* item = FindChoice(*menu, choice)) Program_.Menus()->RunMenuItem(*item);
}

}  // namespace pv::linuxapp
