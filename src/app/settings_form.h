#pragma once
// TSettingsForm: the settings window's logic. It keeps the window's controls and its menu bar as
// data, fills the lists, loads the chosen entry's settings into the controls, applies the user's
// choices to the entry and its store, runs the options and language menus, and places, shows and
// hides the window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window_view.h"
#include "app/settings_controls.h"
#include "iconsets/icon_sets.h"
#include "netmon/interface_list.h"
#include "platform/icons.h"
#include "platform/menu.h"
#include "settings/options.h"
#include "settings/text_ids.h"

namespace pv {

// Command ids of the menu bar's fixed items.
inline constexpr std::uint16_t kCmdExit = 100;        // MenuItemExit
inline constexpr std::uint16_t kCmdStartup = 101;     // MenuItemStartup
inline constexpr std::uint16_t kCmdExcludeSvc = 102;  // MenuItemExcludeSvc
inline constexpr std::uint16_t kCmdBytes = 103;       // MenuItemBytes
inline constexpr std::uint16_t kCmdShowRates = 104;   // MenuItemShowRates

// One picture of an icon set's preview: its top-left corner in the item's rectangle, drawn
// size x size pixels, blended by its alpha.
struct TPlacedPicture {
    IconHandle Picture = 0;
    int X = 0;
    int Y = 0;
    int Size = 0;
    friend bool operator==(const TPlacedPicture&, const TPlacedPicture&) = default;
};

// What the window's choices do beyond the window.
struct TSettingsActions {
    std::function<void()> Applied;          // an entry's choices were applied: the tray follows them
    std::function<void()> LanguageChanged;  // the language option changed: every text follows it
    std::function<void()> Exit;             // the menu's exit item
};

class TSettingsForm {
public:
    // The parts it reads and changes; they outlive it. Builds the menu bar with the options' marks.
    TSettingsForm(ISettingsView& view, TInterfaceList& intfs, const TIconSets& sets, TOptions& opts,
                  TSettingsActions actions);
    ~TSettingsForm() noexcept;
    TSettingsForm(const TSettingsForm&) = delete;
    TSettingsForm& operator=(const TSettingsForm&) = delete;

    // ---- Placement, show and hide ----
    void ShowSettings();
    // Selects the entry of `key` (ignored when there is none) and shows the window in front.
    void ShowForIntf(const std::u16string& key);
    // Hides the window and gives the process's unused memory back.
    void HideAndTrimMemory();
    // Only hides the window (the program is closing).
    void HideWindow();
    void CenterOnCursorMonitor();
    void ShowInWorkArea();

    // ---- Texts and lists ----
    // Every text of the window in the current language, and the interface list refilled.
    void ApplyTexts();
    void FillIconSetList();
    void FillInterfaceList();

    // ---- The controls ----
    void ShowSelectedInterface();
    // Selects item `index` of ComboBoxIntf and loads its entry.
    void SelectIntfItem(int index);
    // The pictures of icon set `index`'s preview in an item rectangle at a DPI, left to right, for
    // the view to draw; none for an index with no set, and no place for a picture that is missing.
    std::vector<TPlacedPicture> IconSetPreview(int index, const TRect& rect, int dpi) const;
    // A choice of the selected entry changed in the window: Apply becomes possible.
    void SettingsEdited();
    bool ApplyChanges();
    // OK: applies the pending choices (when there are any and they apply) and hides the window.
    void ApplyAndClose();
    // Cancel: leaves the pending choices unapplied and hides the window.
    void DiscardAndClose();
    void ApplySettings();
    // Events of the real controls: a click of a box, radio button or button; a new selection of
    // a combo box; the pointer entering or leaving a label.
    void ControlClicked(TControlId id);
    void ComboSelect(TControlId id, int index);
    void LabelHover(TControlId id, bool inside);
    // The width of a combo box's list that is about to open; 0 leaves it as it is.
    int ComboDropDownWidth(TControlId id, int widestText, int scrollBarWidth, int controlWidth, int dpi) const;
    const TSettingsControls& Controls() const { return Controls_; }
    TSettingsControls& Controls() { return Controls_; }

    // ---- The menu bar: options, languages; the web link ----
    void BuildLangMenu();
    void SwitchLanguage(TMenuItem& item);
    void ToggleStartAtLogon();
    void ToggleExcludeBroadcast();
    void ToggleRoundedAmounts();
    void ToggleTransferRates();
    void OpenHomePage();
    TMenuItem& MainMenu() { return MainMenu_; }
    TMenuItem& MenuItemLang() { return *MenuItemLang_; }
    TMenuItem& MenuItemStartup() { return *MenuItemStartup_; }

private:
    // The text of `id` in the chosen language.
    std::u16string Text(TTextId id) const;
    void BuildMainMenu();
    // An option's menu item clicked: its mark and the option flip together.
    void ToggleOption(TMenuItem& item, bool& option);
    void SyncControls();

    ISettingsView& View_;
    TInterfaceList& Intfs_;
    const TIconSets& Sets_;
    TOptions& Opts_;
    TSettingsActions Actions_;

    TSettingsControls Controls_;
    TMenuItem MainMenu_;
    TMenuItem* MenuItemOpts_ = nullptr;
    TMenuItem* MenuItemStartup_ = nullptr;
    TMenuItem* MenuItemExcludeSvc_ = nullptr;
    TMenuItem* MenuItemBytes_ = nullptr;
    TMenuItem* MenuItemShowRates_ = nullptr;
    TMenuItem* MenuItemExit_ = nullptr;
    TMenuItem* MenuItemLang_ = nullptr;
};

}  // namespace pv
