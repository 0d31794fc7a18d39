// The notification area on Linux: each icon's shell requests become one StatusNotifierItem (see
// status_notifier.h), and the host's clicks come back to the icon's window as the shell's mouse
// messages would on Windows. The service connects to the session bus with the first icon.
#include "platform/shell_notify.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <glib.h>

#include "platform/errors.h"
#include "platform/linux/hidden_windows.h"
#include "platform/linux/icon_store.h"
#include "platform/linux/monitors.h"
#include "platform/linux/notifications.h"
#include "platform/linux/panel_items.h"

namespace pv {
namespace linuxsys {
namespace {

// Events handled per ProcessMessages call at most: a source that keeps itself ready (or one that
// keeps adding others) cannot hold the caller forever.
constexpr int kMaxEventsPerPass = 1000;

struct TIconRef {
    WindowHandle Window = 0;
    std::uint32_t Id = 0;
    auto operator<=>(const TIconRef&) const = default;
};

struct TShownIcon {
    std::uint32_t Number = 0;
    sni::TPanelIcon Content;
    TBalloon Balloon;  // the icon's balloon, shown as a desktop notification
    std::size_t MenuTipLines = 0;  // the lines of the tip when the icon's menu was last given
};

// The line breaks of a tip: the program's menus lead with the tip's lines.
std::size_t TipLines(std::u16string_view tip) { return static_cast<std::size_t>(std::count(tip.begin(), tip.end(), u'\n')); }

struct TPanel {
    TPanelSetup Setup;
    std::unique_ptr<sni::TStatusNotifierService> Service;
    std::map<TIconRef, TShownIcon> Icons;
    std::uint32_t NextNumber = 1;

    const TIconRef* RefOf(std::uint32_t number) const {
        for (const auto& [ref, icon] : Icons)
            if (icon.Number == number) return &ref;
        return nullptr;
    }
};

TPanel& Panel() {
    static TPanel panel;
    return panel;
}

// A click as the host reports it, as the pair of mouse messages a click gives on Windows; the
// position the host gives is where the pointer is read to be.
void Click(std::uint32_t number, int x, int y, TrayAction down, TrayAction up) {
    const TIconRef* ref = Panel().RefOf(number);
    if (ref == nullptr) return;
    NotePointer(TPoint{x, y});
    const WindowHandle window = ref->Window;  // the icon may go in the first event
    DeliverWindowEvent(window, WindowEvent::Tray(down));
    DeliverWindowEvent(window, WindowEvent::Tray(up));
}

// The icon's menu as the program makes it now, to the panel.
void GiveMenu(std::uint32_t number) {
    TPanel& p = Panel();
    const TIconRef* ref = p.RefOf(number);
    if (ref == nullptr || !p.Service || !p.Setup.MenuOf) return;
    if (const TMenuItem* menu = p.Setup.MenuOf(ref->Id)) {
        p.Service->SetMenu(number, *menu);
    } else {
        p.Service->SetMenu(number, TMenuItem{});
    }
}

sni::TStatusNotifierService& Service() {
    TPanel& p = Panel();
    if (!p.Service) {
        sni::TPanelHandlers handlers;
        handlers.Activate = [](std::uint32_t n, int x, int y) {
            Click(n, x, y, TrayAction::LeftDown, TrayAction::LeftUp);
        };
        handlers.SecondaryActivate = [](std::uint32_t n, int x, int y) {
            Click(n, x, y, TrayAction::MiddleDown, TrayAction::MiddleUp);
        };
        handlers.ContextMenu = [](std::uint32_t n, int x, int y) {
            Click(n, x, y, TrayAction::RightDown, TrayAction::RightUp);
        };
        if (p.Setup.MenuOf && p.Setup.MenuChosen) {
            handlers.MenuAboutToShow = [](std::uint32_t n) { GiveMenu(n); };
            handlers.MenuActivated = [](std::uint32_t n, const TMenuChoice& choice) {
                TPanel& panel = Panel();
                if (const TIconRef* ref = panel.RefOf(n)) panel.Setup.MenuChosen(ref->Id, choice);
            };
        }
        p.Service = std::make_unique<sni::TStatusNotifierService>(std::move(handlers), p.Setup.Report);
    }
    return *p.Service;
}

std::u16string KeyFor(std::uint32_t id) {
    const TPanelSetup& setup = Panel().Setup;
    std::u16string key = setup.KeyOf ? setup.KeyOf(id) : std::u16string{};
    if (key.empty()) {
        for (const char c : std::to_string(id)) key += static_cast<char16_t>(c);
    }
    return key;
}

// The request's fields taken into the icon's content, as the flags say.
void TakeFields(const TNotifyIconData& data, sni::TPanelIcon& content) {
    if ((data.Flags & shell::kNifTip) != 0) content.Tip = FieldText(data.Tip);
    if ((data.Flags & shell::kNifIcon) != 0) {
        const std::shared_ptr<const TPictures> pictures = IconPictures(data.Icon);
        content.Pictures = pictures ? *pictures : TPictures{};
    }
}

class LinuxShellNotify : public IShellNotify {
public:
    bool NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) override {
        TPanel& p = Panel();
        const TIconRef ref{data.Wnd, data.ID};
        const auto it = p.Icons.find(ref);
        switch (operation) {
        case shell::kNimAdd: {
            if (it != p.Icons.end()) return false;  // the shell refuses a second add
            TShownIcon icon;
            icon.Number = p.NextNumber;
            icon.Content.Key = KeyFor(data.ID);
            TakeFields(data, icon.Content);
            // An item needs a picture: until the icon has one, the program's own stands in.
            if (icon.Content.Pictures.empty()) {
                if (const auto own = IconPictures(pv::Icons().AppIcon())) icon.Content.Pictures = *own;
            }
            sni::TStatusNotifierService* service = nullptr;
            try {
                service = &Service();
            } catch (const std::exception&) {
                return false;  // no session bus: the shell refuses, as Windows' does without a taskbar
            }
            if (!service->Add(icon.Number, icon.Content)) return false;
            const std::uint32_t number = icon.Number;
            ++p.NextNumber;
            TShownIcon& shown = p.Icons.emplace(ref, std::move(icon)).first->second;
            ShowBalloon(data, shown.Balloon);
            shown.MenuTipLines = TipLines(shown.Content.Tip);
            GiveMenu(number);  // hosts may read the menu before they announce its opening
            return true;
        }
        case shell::kNimModify: {
            if (it == p.Icons.end() || !p.Service) return false;
            sni::TPanelIcon content = it->second.Content;
            TakeFields(data, content);
            if (content.Pictures.empty()) content.Pictures = it->second.Content.Pictures;
            if (!p.Service->Modify(it->second.Number, content)) return false;
            it->second.Content = std::move(content);
            ShowBalloon(data, it->second.Balloon);
            // A tip that gained or lost lines gives the menu other rows: it is given again now. A
            // host that learnt of new rows only from the opening itself would show the menu at the
            // size it had before (GTK's menus then scroll). Figures alone change no row.
            if (const std::size_t lines = TipLines(it->second.Content.Tip); lines != it->second.MenuTipLines) {
                it->second.MenuTipLines = lines;
                GiveMenu(it->second.Number);
            }
            return true;
        }
        case shell::kNimDelete: {
            if (it == p.Icons.end()) return false;
            CloseBalloon(it->second.Balloon);
            if (p.Service) p.Service->Remove(it->second.Number);
            p.Icons.erase(it);
            return true;
        }
        default:
            return false;
        }
    }
    // The panel's restarts are the item service's business (it registers every item again).
    std::uint32_t RegisterTaskbarCreated() override { return 0; }
    // The host reports clicks without the keyboard's state.
    TShiftState KeyShift() override { return 0; }
    void ProcessMessages() override {
        for (int i = 0; i < kMaxEventsPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }
    // Menus reach the panel as a menu model of their own; none is tracked modally here.
    TMenuItem* TrackPopupMenu(TMenuItem&, WindowHandle, TPoint) override { return nullptr; }
};

}  // namespace

void SetUpPanel(TPanelSetup setup) { Panel().Setup = std::move(setup); }

sni::TStatusNotifierService* PanelService() { return Panel().Service.get(); }

void RefreshPanelMenus() {
    std::vector<std::uint32_t> numbers;
    for (const auto& [ref, icon] : Panel().Icons) numbers.push_back(icon.Number);
    for (const std::uint32_t number : numbers) GiveMenu(number);
}

void ClosePanel() noexcept {
    TPanel& p = Panel();
    p.Icons.clear();
    p.Service.reset();
}

}  // namespace linuxsys

template <> IShellNotify& DefaultService<IShellNotify>() {
    static linuxsys::LinuxShellNotify s;
    return s;
}

}  // namespace pv
