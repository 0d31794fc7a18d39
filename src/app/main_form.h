#pragma once
// TMainForm: the main form. It owns the program's main objects, starts them in a fixed order,
// keeps the program alive in the notification area, places, shows and hides the settings window,
// and tears everything down in order.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/settings_controls.h"
#include "build_config.h"  // kVersionText
#include "iconsets/icon_sets.h"
#include "netmon/connectivity_map.h"
#include "netmon/interface_list.h"
#include "platform/form_view.h"
#include "platform/icons.h"
#include "platform/menu.h"
#include "platform/named_mutex.h"
#include "platform/types.h"
#include "settings/number_format.h"
#include "settings/options.h"
#include "settings/text_ids.h"
#include "timing/tick_timer.h"
#include "tray/tray_icon.h"

namespace pv {

inline constexpr char16_t kMutexName[] = u"Pulsivo";
inline constexpr char16_t kMainWindowClass[] = u"TfrmMainPLV";
inline constexpr char16_t kTraySwitch[] = u"/tray";
inline constexpr std::uint32_t kMsgShowSettings = msg::kUser + 10;  // 1034
inline constexpr std::uint32_t kStartInterval = 100;
inline constexpr std::uintptr_t kScMinimize = 0xF020;
inline constexpr std::uintptr_t kScMaximize = 0xF030;
inline constexpr std::uintptr_t kScClose = 0xF060;
inline constexpr std::uint32_t kMinOsMajorVersion = 6;
inline constexpr std::uint16_t kCmdExit = 100;  // command id of MenuItemExit

// ---- Settings window and context menu ----
inline constexpr std::uint16_t kCmdStartup = 101;     // command id of MenuItemStartup
inline constexpr std::uint16_t kCmdExcludeSvc = 102;  // command id of MenuItemExcludeSvc
inline constexpr std::uint16_t kCmdBytes = 103;       // command id of MenuItemBytes
// Posted to the form's own window: a tray icon's click waits to be handled (WM_APP + 1).
inline constexpr std::uint32_t kMsgTrayAction = 0x8000 + 1;
inline constexpr char16_t kCplNetConnections[] = u"ncpa.cpl";
inline constexpr char16_t kCplSharingCenter[] = u"/name Microsoft.NetworkandSharingCenter";
inline constexpr char16_t kCplFirewall[] = u"firewall.cpl";

// The command codes of the context menu's items (an item's Tag).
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

// Steady tick period by processor count.
std::uint32_t TickPeriodFor(std::uint32_t processors);

class TMainForm {
public:
    explicit TMainForm(IFormView& view);
    ~TMainForm() noexcept;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Start-up and lifetime.
    void Initialise();
    bool Terminated() const { return Terminated_; }  // the start-up ended (version or instance check)
    void Launch();
    void ShutDown() noexcept;
    void QueryClose(bool& canClose);
    void ExitProgram();
    // The session ends (WM_ENDSESSION with TRUE): the settings are written before this returns.
    void EndSession() noexcept;
    bool IsAlreadyRunning();

    // Every message of the form's window passes here first; false leaves it to the default handling.
    bool WndProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);
    // A request to close the form (its close button, Alt+F4, WM_CLOSE, or ExitProgram).
    void CloseRequested();

    // The tick and the tray display.
    void ActivityTick(TTickTimer& timer);
    void RefreshIconVisibility();
    void InterfacesChanged(TInterfaceList& intfs);
    static std::u16string IntfCaption(const TInterfaceEntry& entry);
    // The locale's number separators are read once per tick and passed down.
    std::u16string TrafficText(const TInterfaceEntry& entry, const TNumberFormat& format) const;
    // The tip of a shown entry's icon.
    std::u16string IntfHint(const TInterfaceEntry& entry, const TNumberFormat& format) const;
    void ApplyLangTexts();

    // Placement, show and hide.
    void ShowSettings();
    void ShowForIntf(const std::u16string& key);
    void HideSettings();
    void CenterOnCursorMonitor();
    void ShowInWorkArea();
    void HideForm();

    // Menu handlers.
    // Languages, log-on start and the web link.
    void BuildLangMenu();
    void SwitchLanguage(TMenuItem& item);
    void ToggleStartAtLogon();
    void OpenHomePage();
    TMenuItem& MenuItemLang() { return *MenuItemLang_; }
    TMenuItem& MenuItemStartup() { return *MenuItemStartup_; }

    // ---- Settings window (main_form_settings.cpp) ----
    void FillIconSetList();
    void FillInterfaceList();
    void ShowSelectedInterface();
    // Paints the preview of icon set `index` into the item rectangle of a device context.
    void CBIconsDrawItem(int index, const TRect& rect, std::uintptr_t dc, int dpi);
    // A choice of the selected entry changed in the window: Apply becomes possible.
    void SettingsEdited();
    bool ApplyChanges();
    void ApplyAndClose();
    void CancelSettings();
    void ApplySettings();
    void ToggleExcludeBroadcast();
    void ToggleRoundedAmounts();
    // Selects item `index` of CBIntf and loads its entry.
    void SelectIntfItem(int index);
    // The texts of the settings window's controls, and the interface list refilled.
    void ApplyControlTexts();
    // Events of the real controls: a click of a box, radio button or button; a new selection of
    // a combo box; the pointer entering or leaving a label.
    void ControlClicked(TControlId id);
    void ComboSelect(TControlId id, int index);
    void LabelHover(TControlId id, bool inside);
    // The width of a combo box's list that is about to open; 0 leaves it as it is.
    int ComboDropDownWidth(TControlId id, int widestText, int scrollBarWidth, int controlWidth, int dpi) const;
    const TSettingsControls& Controls() const { return Controls_; }
    TSettingsControls& Controls() { return Controls_; }

    // ---- Tray icon clicks and the context menu (main_form_menus.cpp) ----
    void QueueTrayClick(TTrayIcon& icon, TMouseButton button, TShiftState shift, int x, int y);
    // The tray icon of an entry of the interface list; nullptr when it has none (its creation failed).
    TTrayIcon* TrayIconOf(const TInterfaceEntry& entry) const;
    // The main window's kMsgTrayAction: runs the oldest waiting click.
    void RunPendingTrayClick();
    void ShowIntfMenu(TInterfaceEntry& entry);
    void RunIntfCommand(TMenuItem& item);
    void OpenChosenAdapterProperties(TMenuItem& item);
    void OpenAdapter(const TInterfaceEntry& entry);
    void OpenAdapterProperties(const TInterfaceEntry& entry);
    void OpenControl(const std::u16string& argument);
    TPopupMenu* IntfMenu() const { return IntfMenu_.get(); }
    bool MenuOpen() const { return MenuOpen_; }

    // State.
    TOptions* Opts() const { return Opts_.get(); }
    TIconSets* Sets() const { return Sets_.get(); }
    TInterfaceList* Intfs() const { return Intfs_.get(); }
    TImageList& Images() { return *Images_; }
    TTickTimer* Timer() const { return Timer_.get(); }
    std::uint32_t TickPeriod() const { return TickPeriod_; }
    bool Exiting() const { return Exiting_; }
    bool IconsPrepared() const { return IconsPrepared_; }
    MutexHandle Mutex() const { return MutexHandle_; }
    std::uint64_t TickCount() const { return TickCount_; }
    TMenuItem& MainMenu() { return MainMenu_; }
    IFormView& View() { return View_; }

    // The picture of an entry's state in its icon set.
    static std::int32_t PictureIndex(const TInterfaceEntry& entry, const TIconSet& set);

private:
    std::u16string T(TTextId id) const;
    void ApplyLinkTexts();
    void BuildMainMenu();
    // Writes both settings files; true when both were written.
    bool SaveSettings(bool report) noexcept;

    // ---- Settings window and context menu ----
    struct TTrayAction {
        std::u16string Key;
        TMouseButton Button;
    };
    void SyncControls();
    void DefaultIntfAction(const TInterfaceEntry& entry);
    void AddPopupCommand(TIntfCommand command, const std::u16string& key, bool isDefault);
    int IntfMenuImage(const TInterfaceEntry& intf) const;

    // Every entry of the interface list gets its icon, with its click handler, when it joins the
    // list, and loses it (the icon leaves the tray first) when it leaves.
    void EntryAdded(TInterfaceEntry& entry);
    void EntryRemoved(TInterfaceEntry& entry) noexcept;

    IFormView& View_;
    std::unique_ptr<TImageList> Images_;
    std::unique_ptr<TOptions> Opts_;
    // The entries' icons, by entry: the list allows two entries with one key, each with its icon.
    // Declared before the list, so that the list's removals still find them when the form goes.
    std::unordered_map<const TInterfaceEntry*, std::unique_ptr<TTrayIcon>> TrayIcons_;
    std::unique_ptr<TInterfaceList> Intfs_;  // after Images_ and TrayIcons_: its icons go before the list
    std::unique_ptr<TIconSets> Sets_;
    std::unique_ptr<TTickTimer> Timer_;
    std::uint32_t TickPeriod_ = 0;
    bool Exiting_ = false;
    bool IconsPrepared_ = false;
    bool Terminated_ = false;
    bool Destroyed_ = false;
    bool SessionEnded_ = false;  // WM_ENDSESSION said the session ends
    bool SessionSaved_ = false;  // and both settings files were written then
    MutexHandle MutexHandle_ = 0;
    std::uint64_t TickCount_ = 0;

    TMenuItem MainMenu_;
    TMenuItem* MenuItemOpts_ = nullptr;
    TMenuItem* MenuItemExit_ = nullptr;

    // ---- Settings window and context menu ----
    TMenuItem* MenuItemStartup_ = nullptr;
    TMenuItem* MenuItemExcludeSvc_ = nullptr;
    TMenuItem* MenuItemBytes_ = nullptr;
    TMenuItem* MenuItemLang_ = nullptr;
    TSettingsControls Controls_;
    std::unique_ptr<TPopupMenu> IntfMenu_;
    std::optional<TTrayAction> PendingAction_;  // the newest click not handled yet
    bool MenuOpen_ = false;
    bool MenuPreparing_ = false;
};

}  // namespace pv
