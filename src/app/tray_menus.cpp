// The tray icons' mouse handler, the context menu of network shortcuts and the shell requests that
// open the network tools.
#include <utility>

#include "app/tray_menus.h"
#include "netmon/interface_list.h"
#include "platform/application.h"
#include "platform/monitors.h"
#include "platform/shell.h"
#include "platform/taskbar.h"
#include "settings/language_table.h"
#include "base/paths.h"

namespace pv {

namespace {

// The shell namespace path of the network connections folder; an adapter's item follows it.
constexpr char16_t kNetConnectionsFolder[] =
    u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}\\::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\::";
constexpr char16_t kControlExe[] = u"control.exe";
constexpr char16_t kVerbOpen[] = u"open";
constexpr char16_t kVerbProperties[] = u"properties";


// Clears a flag when the scope ends, also when an exception leaves it.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : Flag_(flag) { Flag_ = true; }
    ~TFlagScope() noexcept { Flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& Flag_;
};

}  // namespace

std::u16string LiteralCaption(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out += c;
        if (c == u'&') out += u'&';
    }
    return out;
}

TTrayMenus::TTrayMenus(ITrayMenuView& view, TInterfaceList& intfs, const TIconSets& sets, const TOptions& opts,
                       const TRunState& run, TTrayMenuActions actions)
    : View_(view), Intfs_(intfs), Sets_(sets), Opts_(opts), Run_(run), Actions_(std::move(actions)) {}

TTrayMenus::~TTrayMenus() noexcept = default;

std::u16string TTrayMenus::Text(TTextId id) const { return GetLangText(Opts_.Language, id); }

// ---------------------------------------------------------------------------------------------
// Tray icon clicks

void TTrayMenus::QueueTrayClick(TTrayIcon& icon, TMouseButton button, TShiftState /*shift*/, int /*x*/,
                                  int /*y*/) {
    if (Intfs_.Find(icon.IntfKey) == nullptr) return;
    if (button != TMouseButton::Left && button != TMouseButton::Right) return;
    // The action runs from the posted tray action, after the icon's own event has been handled: a
    // menu's loop or a shell request lets ticks run, and a tick may free this icon.
    // Only the newest click waits: one not handled yet is replaced by a newer one.
    PendingAction_ = TTrayAction{icon.IntfKey, button};
    View_.PostTrayAction();
}

void TTrayMenus::RunPendingTrayClick() {
    if (Run_.Exiting) return;
    // Events handled before a menu opens: a newer click stays waiting, and is seen right after.
    if (MenuPreparing_) return;
    // A menu is open: close it first; its ShowIntfMenu posts again for what is waiting.
    if (MenuOpen_) {
        View_.CancelMenu();
        return;
    }
    if (!PendingAction_) return;
    TTrayAction action = std::move(*PendingAction_);
    PendingAction_.reset();
    if (action.Button == TMouseButton::Right) {
        bool prepared = false;
        {
            TFlagScope preparing(MenuPreparing_);
            prepared = View_.PrepareMenu();
        }
        if (!prepared || Run_.Exiting) return;
        if (PendingAction_) {
            // A newer click came while the waiting events were handled: it wins, this menu never opens.
            View_.PostTrayAction();
            return;
        }
    }
    TInterfaceEntry* entry = Intfs_.Find(action.Key);
    if (entry == nullptr) return;
    if (action.Button == TMouseButton::Left) {
        DefaultIntfAction(*entry);
    } else {
        ShowIntfMenu(*entry);
    }
}

void TTrayMenus::DefaultIntfAction(const TInterfaceEntry& entry) {
    if (entry.Key == kAllIntfsKey) {
        OpenControl(kCplNetConnections);
    } else if (entry.LinkState == kLinkUp) {
        OpenAdapter(entry);
    } else {
        OpenAdapterProperties(entry);
    }
}

// ---------------------------------------------------------------------------------------------
// The context menu

void TTrayMenus::AddPopupCommand(TIntfCommand command, const std::u16string& key, bool isDefault) {
    TMenuItem* item = IntfMenu_->Items.Add({}, Text(IntfCommandTextId(command)));
    SetIntfCommand(*item, command);
    item->Key = key;
    item->Default = isDefault;
    item->OnClick = [this](TMenuItem& clicked) { RunIntfCommand(clicked); };
}

IconHandle TTrayMenus::IntfMenuPicture(const TInterfaceEntry& intf, int size) const {
    int setIndex = -1;
    const TIconSet* set = Sets_.FindIconSet(intf.IconSet, setIndex);
    if (set == nullptr) return 0;
    TPictureKind kind = TPictureKind::Down;
    if (intf.LinkState == kLinkUp) kind = intf.InetIcon && intf.Internet ? TPictureKind::IdleInet : TPictureKind::Idle;
    return Sets_.Picture(*set, kind, size, kLightWindowPictures);
}

void TTrayMenus::ShowIntfMenu(TInterfaceEntry& entry) {
    // The open menu's items are in use until its TrackMenu returns.
    if (MenuOpen_) return;
    TPoint at;
    if (!Monitors().GetCursorPos(at)) return;
    // Menu pictures at the small-icon size of the monitor the menu opens on.
    IMonitors& monitors = Monitors();
    TMenuItem& menu = BuildIntfMenu(entry, Taskbar().SmallIconSizeForDpi(monitors.MonitorDpi(monitors.MonitorFromPoint(at))));

    TMenuItem* chosen = nullptr;
    {
        TFlagScope open(MenuOpen_);
        chosen = View_.TrackMenu(menu, at);
    }
    if (Run_.Exiting) return;  // the session ended while the menu was open
    if (chosen != nullptr) RunMenuItem(*chosen);
    if (PendingAction_) View_.PostTrayAction();
}

void TTrayMenus::RunMenuItem(TMenuItem& item) {
    if (!item.Enabled || item.IsSeparator() || !item.Items.empty() || !item.OnClick) return;
    TMenuItem::TClick click = item.OnClick;  // a copy: the handler may replace the menu
    click(item);
}

TMenuItem& TTrayMenus::BuildIntfMenu(TInterfaceEntry& entry, int pictureSize) {
    IntfMenu_.reset();
    IntfMenu_ = std::make_unique<TPopupMenu>();
    IntfMenu_->AutoPopup = false;

    const std::u16string key = entry.Key;
    const bool isAll = key == kAllIntfsKey;
    const auto sep = [this] { IntfMenu_->Items.Add({}, u"-"); };

    if (!isAll) {
        if (entry.LinkState == kLinkUp) AddPopupCommand(TIntfCommand::Status, key, true);
        AddPopupCommand(TIntfCommand::Properties, key, entry.LinkState != kLinkUp);
        sep();
    } else {
        TMenuItem* parent = nullptr;
        int index = 1;
        TInterfaceEntry* intf = nullptr;
        while (Intfs_.Next(index, intf)) {
            if (parent == nullptr) {
                AddPopupCommand(TIntfCommand::Interfaces, key, false);
                parent = IntfMenu_->Items.Items.back().get();
            }
            TMenuItem* sub = parent->Add({}, LiteralCaption(intf->Alias.empty() ? intf->Description : intf->Alias));
            sub->Key = intf->Key;
            sub->Picture = IntfMenuPicture(*intf, pictureSize);
            sub->OnClick = [this](TMenuItem& clicked) { OpenChosenAdapterProperties(clicked); };
        }
        if (parent != nullptr) sep();
    }
    AddPopupCommand(TIntfCommand::NetConnections, key, isAll);
    AddPopupCommand(TIntfCommand::SharingCenter, key, false);
    AddPopupCommand(TIntfCommand::Firewall, key, false);
    sep();
    AddPopupCommand(TIntfCommand::Settings, key, false);
    AddPopupCommand(TIntfCommand::Exit, key, false);
    return IntfMenu_->Items;
}

void TTrayMenus::RunIntfCommand(TMenuItem& item) {
    // The entry may have gone while the menu was open: then no command of its menu does anything.
    TInterfaceEntry* entry = Intfs_.Find(item.Key);
    if (entry == nullptr) return;
    switch (IntfCommandOf(item)) {
        case TIntfCommand::Interfaces:
            break;
        case TIntfCommand::Status:
            OpenAdapter(*entry);
            break;
        case TIntfCommand::Properties:
            OpenAdapterProperties(*entry);
            break;
        case TIntfCommand::NetConnections:
            OpenControl(kCplNetConnections);
            break;
        case TIntfCommand::SharingCenter:
            OpenControl(kCplSharingCenter);
            break;
        case TIntfCommand::Firewall:
            OpenControl(kCplFirewall);
            break;
        case TIntfCommand::Settings: {
            const std::u16string key = entry->Key;
            if (Actions_.ShowSettingsFor) Actions_.ShowSettingsFor(key);
            break;
        }
        case TIntfCommand::Exit:
            if (Actions_.Exit) Actions_.Exit();
            break;
    }
}

void TTrayMenus::OpenChosenAdapterProperties(TMenuItem& item) {
    if (TInterfaceEntry* intf = Intfs_.Find(item.Key)) OpenAdapterProperties(*intf);
}

// ---------------------------------------------------------------------------------------------
// Shell requests

void TTrayMenus::OpenAdapter(const TInterfaceEntry& entry) {
    Shell().Execute({App().OwnerWindow(), {}, kNetConnectionsFolder + entry.Key, {}, {}, sw::kShowNormal});
}

void TTrayMenus::OpenAdapterProperties(const TInterfaceEntry& entry) {
    Shell().Execute({App().OwnerWindow(), kVerbProperties, kNetConnectionsFolder + entry.Key, {}, {}, sw::kShowNormal});
}

void TTrayMenus::OpenControl(const std::u16string& argument) {
    // The control panel by its full path in the system folder: a "control.exe" in the current
    // folder, or anywhere else on the search path, is never the one started.
    const std::u16string folder = Shell().SystemFolder();
    if (folder.empty()) return;
    Shell().Execute({App().OwnerWindow(), kVerbOpen, IncludeTrailingPathDelimiter(folder) + kControlExe, argument, {},
                     sw::kShowNormal});
}

}  // namespace pv
