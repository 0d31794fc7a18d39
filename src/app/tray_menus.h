#pragma once
// TTrayMenus: what a click on a tray icon does. A left click runs the icon's default action, a
// right click opens its context menu of network shortcuts; both open the system's network tools
// through the shell.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_window_view.h"
#include "app/run_state.h"
#include "iconsets/icon_sets.h"
#include "netmon/interface_list.h"
#include "platform/icons.h"
#include "platform/menu.h"
#include "settings/options.h"
#include "settings/text_ids.h"
#include "tray/tray_icon.h"

namespace pv {

inline constexpr char16_t kCplNetConnections[] = u"ncpa.cpl";
inline constexpr char16_t kCplSharingCenter[] = u"/name Microsoft.NetworkandSharingCenter";
inline constexpr char16_t kCplFirewall[] = u"firewall.cpl";

// The commands of the context menu's items.
enum class TIntfCommand : int {
    Interfaces = 0,  // parent of the per-interface items; does nothing
    Status = 1,
    Properties = 2,
    NetConnections = 3,
    SharingCenter = 4,
    Firewall = 5,
    Settings = 6,
    Exit = 7,
};
constexpr TTextId IntfCommandTextId(TIntfCommand c) {
    constexpr TTextId ids[] = {kTextAdapterProperties, kTextStatus,   kTextProperties, kTextNetConnections,
                               kTextSharingCenter,     kTextFirewall, kTextSettings,   kTextExit};
    return ids[static_cast<int>(c)];
}

// Menu captions treat "&" as the mark of an access key: the caption that shows a text literally.
std::u16string LiteralCaption(std::u16string_view text);

// The command a context-menu item carries.
inline void SetIntfCommand(TMenuItem& item, TIntfCommand command) { item.Action = static_cast<int>(command); }
inline TIntfCommand IntfCommandOf(const TMenuItem& item) { return static_cast<TIntfCommand>(item.Action); }

// What the menu's two program commands do.
struct TTrayMenuActions {
    std::function<void(const std::u16string& key)> ShowSettingsFor;  // the settings window, on an entry
    std::function<void()> Exit;
};

class TTrayMenus {
public:
    // The parts it reads; they outlive it.
    TTrayMenus(ITrayMenuView& view, TInterfaceList& intfs, const TIconSets& sets, const TOptions& opts,
               const TRunState& run, TTrayMenuActions actions);
    ~TTrayMenus() noexcept;
    TTrayMenus(const TTrayMenus&) = delete;
    TTrayMenus& operator=(const TTrayMenus&) = delete;

    // A tray icon's mouse release: the click waits for the view's posted tray action.
    void QueueTrayClick(TTrayIcon& icon, TMouseButton button, TShiftState shift, int x, int y);
    // The posted tray action: runs the newest waiting click.
    void RunPendingTrayClick();
    void ShowIntfMenu(TInterfaceEntry& entry);
    // The context menu of an entry's icon, made anew (the one made before goes), with its pictures
    // at `pictureSize` pixels: valid until the next one is made. A panel that shows menus itself
    // reads it from here; ShowIntfMenu shows it.
    TMenuItem& BuildIntfMenu(TInterfaceEntry& entry, int pictureSize);
    // A chosen item of that menu: runs it unless it is disabled, a separator or a submenu.
    void RunMenuItem(TMenuItem& item);
    void RunIntfCommand(TMenuItem& item);
    void OpenChosenAdapterProperties(TMenuItem& item);
    void OpenAdapter(const TInterfaceEntry& entry);
    void OpenAdapterProperties(const TInterfaceEntry& entry);
    void OpenControl(const std::u16string& argument);
    TPopupMenu* IntfMenu() const { return IntfMenu_.get(); }
    bool MenuOpen() const { return MenuOpen_; }

private:
    struct TTrayAction {
        std::u16string Key;
        TMouseButton Button;
    };
    // The text of `id` in the chosen language.
    std::u16string Text(TTextId id) const;
    void DefaultIntfAction(const TInterfaceEntry& entry);
    void AddPopupCommand(TIntfCommand command, const std::u16string& key, bool isDefault);
    // The picture of an interface's submenu item: its set's idle (or internet idle) or link-down
    // picture at `size` pixels; 0 without a set.
    IconHandle IntfMenuPicture(const TInterfaceEntry& intf, int size) const;

    ITrayMenuView& View_;
    TInterfaceList& Intfs_;
    const TIconSets& Sets_;
    const TOptions& Opts_;
    const TRunState& Run_;
    TTrayMenuActions Actions_;
    std::unique_ptr<TPopupMenu> IntfMenu_;
    std::optional<TTrayAction> PendingAction_;  // the newest click not handled yet
    bool MenuOpen_ = false;
    bool MenuPreparing_ = false;
};

}  // namespace pv
