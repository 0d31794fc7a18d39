// The settings window: filling its lists, loading an entry into the controls, the icon set
// preview, applying a choice, the buttons, the opened lists' width, and the window's placement.
#include "app/settings_form.h"

#include "build_config.h"
#include "netmon/interface_list.h"
#include "platform/monitors.h"
#include "platform/system_info.h"
#include "platform/taskbar.h"
#include "platform/windowing.h"
#include "settings/language_table.h"
#include "base/text.h"

namespace pv {

namespace {

// A negative or too large index becomes -1, meaning no selection; for example, 3 on a list of 3
// items gives -1.
int ClampIndex(int index, const TControl& combo) {
    return index >= 0 && static_cast<std::size_t>(index) < combo.Items.size() ? index : -1;
}

}  // namespace

// Keeps references to the view, the list, the sets and the options, so those must outlive the
// form. The menu is built once here, before ApplyTexts writes its captions.
TSettingsForm::TSettingsForm(ISettingsView& view, TInterfaceList& intfs, const TIconSets& sets, TOptions& opts,
                             TSettingsActions actions)
    : View_(view), Intfs_(intfs), Sets_(sets), Opts_(opts), Actions_(std::move(actions)) {
    BuildMainMenu();
}

TSettingsForm::~TSettingsForm() noexcept = default;

std::u16string TSettingsForm::Text(TTextId id) const { return GetLangText(Opts_.Language, id); }

// Sends the whole control state to the view, so the real controls mirror it after each handler.
void TSettingsForm::SyncControls() { View_.ControlsChanged(Controls_); }

// ---------------------------------------------------------------------------------------------
// Lists

void TSettingsForm::FillIconSetList() {
    TControl& cb = Controls_.ComboBoxIconSet;
    // One blank item for each set: the list draws its items at a fixed height from IconSetPreview,
    // so it needs no text. The selection is cleared until an entry is loaded.
    cb.Items.assign(static_cast<std::size_t>(Sets_.Count()), std::u16string());
    cb.ItemIndex = -1;
    SyncControls();
}

void TSettingsForm::FillInterfaceList() {
    TControl& cb = Controls_.ComboBoxIntf;
    cb.Items.clear();
    cb.ItemIndex = -1;
    int index = 0;
    TInterfaceEntry* entry = nullptr;
    while (Intfs_.Next(index, entry)) cb.Items.push_back(IntfCaption(*entry));
    // Item 0 is selected; ShowSelectedInterface treats it as the entry with the radio buttons.
    if (!cb.Items.empty()) cb.ItemIndex = 0;
    ShowSelectedInterface();
    SyncControls();
}

void TSettingsForm::SelectIntfItem(int index) {
    Controls_.ComboBoxIntf.ItemIndex = ClampIndex(index, Controls_.ComboBoxIntf);
    ShowSelectedInterface();
}

// ---------------------------------------------------------------------------------------------
// Loading the selected entry

void TSettingsForm::ShowSelectedInterface() {
    TSettingsControls& c = Controls_;
    // With no selection or an unknown index, the controls keep their state and nothing is synced.
    if (c.ComboBoxIntf.ItemIndex < 0) return;
    const TInterfaceEntry* entry = Intfs_.ByIndex(c.ComboBoxIntf.ItemIndex);
    if (entry == nullptr) return;
    if (c.ComboBoxIntf.ItemIndex == 0) {
        c.CheckBoxShowIcon.Visible = false;
        // CheckBoxShowInet moves below whichever group is visible: 98 + 17 + 8 = 123 here, and 79
        // + 17 + 8 = 104 in the other branch.
        c.CheckBoxShowInet.Top = c.RadioBtnOnly.Top + c.RadioBtnOnly.Height + design::kShowInetGap;
        c.RadioBtnAlways.Visible = true;
        c.RadioBtnOnly.Visible = true;
        // The two buttons exclude each other: exactly one is selected.
        c.RadioBtnAlways.Checked = entry->OwnIcon;
        c.RadioBtnOnly.Checked = !entry->OwnIcon;
    } else {
        c.RadioBtnAlways.Visible = false;
        c.RadioBtnOnly.Visible = false;
        c.CheckBoxShowIcon.Visible = true;
        c.CheckBoxShowInet.Top = c.CheckBoxShowIcon.Top + c.CheckBoxShowIcon.Height + design::kShowInetGap;
        c.CheckBoxShowIcon.Checked = entry->OwnIcon;
    }
    c.CheckBoxShowInet.Checked = entry->InetIcon;
    int setIndex = -1;
    const TIconSet* set = Sets_.FindIconSet(entry->IconSet, setIndex);
    // An icon set name that isn't found falls back to the first set, or to no selection when the
    // list is empty.
    c.ComboBoxIconSet.ItemIndex = ClampIndex(set != nullptr ? setIndex : 0, c.ComboBoxIconSet);
    // A freshly loaded entry has no pending change.
    c.BtnApply.Enabled = false;
    SyncControls();
}

// ---------------------------------------------------------------------------------------------
// The icon set preview

std::vector<TPlacedPicture> TSettingsForm::IconSetPreview(int index, const TRect& rect, int dpi) const {
    std::vector<TPlacedPicture> placed;
    const TIconSet* set = Sets_.GetIconSet(index);
    if (set == nullptr) return placed;
    using K = TPictureKind;
    // Always this order; a picture the set lacks is skipped and leaves its cell empty.
    const TPictureKind pictures[] = {K::Idle, K::Both, K::SentOnly, K::ReceivedOnly, K::Down, K::Overlay};
    // The cells grow with the resolution, and so do the pictures: the small-icon size at the
    // window's DPI, centred in their cells.
    const int size = Taskbar().SmallIconSizeForDpi(static_cast<std::uint32_t>(dpi));
    // The cell is scaled and the picture centred in it. For example, with a cell of 24 at 144 DPI
    // and a 20-pixel picture, the inset is 2.
    const int inset = (ScaleByDpi(design::kPreviewCell, dpi) - size) / 2;
    const int top = rect.Top + ScaleByDpi(design::kPreviewTop, dpi) + inset;
    const bool light = View_.LightWindowPictures();
    for (int i = 0; i < 6; ++i) {
        const IconHandle picture = Sets_.Picture(*set, pictures[i], size, light);
        if (picture == 0) continue;
        // For the third picture at 120 DPI: 4 + 2 × 34 = 72 design pixels, scaled to 90.
        const int left = rect.Left + ScaleByDpi(design::kPreviewLeft + i * design::kPreviewStep, dpi) + inset;
        placed.push_back({picture, left, top, size});
    }
    return placed;
}

// ---------------------------------------------------------------------------------------------
// User changes

void TSettingsForm::SettingsEdited() {
    Controls_.BtnApply.Enabled = true;
    SyncControls();
}

// Check boxes are toggled here, so the view reports clicks, not new states. Every branch ends with
// a sync, the buttons included.
void TSettingsForm::ControlClicked(TControlId id) {
    TSettingsControls& c = Controls_;
    switch (id) {
        case TControlId::CheckBoxShowIcon:
        case TControlId::CheckBoxShowInet:
            c[id].Checked = !c[id].Checked;
            SettingsEdited();
            break;
        case TControlId::RadioBtnAlways:
        case TControlId::RadioBtnOnly: {
            // Selecting the selected button changes nothing.
            if (c[id].Checked) break;
            // Setting both flags keeps exactly one radio button selected.
            c.RadioBtnAlways.Checked = id == TControlId::RadioBtnAlways;
            c.RadioBtnOnly.Checked = id == TControlId::RadioBtnOnly;
            SettingsEdited();
            break;
        }
        case TControlId::BtnOk:
            ApplyAndClose();
            break;
        case TControlId::BtnCancel:
            DiscardAndClose();
            break;
        case TControlId::BtnApply:
            ApplySettings();
            break;
        case TControlId::LabelWeb:
            OpenHomePage();
            break;
        default:
            break;
    }
    SyncControls();
}

void TSettingsForm::ComboSelect(TControlId id, int index) {
    TControl& combo = Controls_[id];
    // Ids of other kinds are ignored.
    if (combo.Kind != TControlKind::ComboBox) return;
    combo.ItemIndex = ClampIndex(index, combo);
    // Choosing another interface reloads its entry, which turns Apply off again and drops edits
    // that were not applied.
    if (id == TControlId::ComboBoxIntf) ShowSelectedInterface();
    if (id == TControlId::ComboBoxIconSet) SettingsEdited();
    SyncControls();
}

int TSettingsForm::ComboDropDownWidth(TControlId id, int widestText, int scrollBarWidth, int controlWidth, int dpi) const {
    const TControl& combo = Controls_[id];
    // 0 for a control that isn't a combo box or has no items.
    if (combo.Kind != TControlKind::ComboBox || combo.Items.empty()) return 0;
    return DropDownWidth(widestText, static_cast<int>(combo.Items.size()), combo.DropDownCount, scrollBarWidth,
                         controlWidth, dpi);
}

void TSettingsForm::LabelHover(TControlId id, bool inside) {
    TControl& label = Controls_[id];
    // Only link labels react to hover, by underlining.
    if (!label.Link) return;
    label.Underline = inside;
    SyncControls();
}

// ---------------------------------------------------------------------------------------------
// Applying

bool TSettingsForm::ApplyChanges() {
    const TSettingsControls& c = Controls_;
    // Both lists need a selection; otherwise nothing is written and the result is false.
    if (c.ComboBoxIntf.ItemIndex < 0 || c.ComboBoxIconSet.ItemIndex < 0) return false;
    TInterfaceEntry* entry = Intfs_.ByIndex(c.ComboBoxIntf.ItemIndex);
    const TIconSet* set = Sets_.GetIconSet(c.ComboBoxIconSet.ItemIndex);
    if (entry == nullptr || set == nullptr) return false;
    if (entry->Key == kAllIntfsKey) {
        entry->OwnIcon = c.RadioBtnAlways.Checked;
        entry->FallbackIcon = c.RadioBtnOnly.Checked;  // a run-time mark, never stored
    } else {
        entry->OwnIcon = c.CheckBoxShowIcon.Checked;
    }
    entry->InetIcon = c.CheckBoxShowInet.Checked;
    entry->IconSet = set->Name;
    // The entry is changed in place, written through SaveIntf, and only then reported through
    // Applied, if that callback was given.
    Intfs_.SaveIntf(*entry);
    if (Actions_.Applied) Actions_.Applied();
    return true;
}

void TSettingsForm::ApplySettings() {
    // When applying fails, Apply stays on so the change can be tried again.
    if (ApplyChanges()) Controls_.BtnApply.Enabled = false;
    SyncControls();
}

void TSettingsForm::ApplyAndClose() {
    // With no pending change the window just closes; with one, it closes only if the change was
    // written.
    if (!Controls_.BtnApply.Enabled || ApplyChanges()) HideAndTrimMemory();
}

// Unapplied edits are not undone; they stay in the controls until an entry is loaded again.
void TSettingsForm::DiscardAndClose() { HideAndTrimMemory(); }

// ---------------------------------------------------------------------------------------------
// Texts

void TSettingsForm::ApplyTexts() {
    View_.SetCaption(Text(kTextSettings));
    MenuItemOpts_->Caption = Text(kTextOptions);
    MenuItemStartup_->Caption = Text(kTextStartAtLogon);
    MenuItemExcludeSvc_->Caption = Text(kTextIgnoreBroadcast);
    MenuItemBytes_->Caption = Text(kTextRoundAmounts);
    MenuItemShowRates_->Caption = Text(kTextShowRates);
    MenuItemExit_->Caption = Text(kTextExit);
    const std::u16string language = Text(kTextLanguage);
    // Unless the translated word is "language" in any letter case, the English word is put in
    // front, for example "Language/" followed by the translation.
    MenuItemLang_->Caption = LowerCaseText(language) != u"language" ? u"Language/" + language : language;
    TSettingsControls& c = Controls_;
    c.LabelWeb.Caption = kHomePage;
    c.LabelWeb.Hint = kCreditLine;
    c.LabelVersion.Caption = Text(kTextVersion) + u" " + kVersionText;
    c.BtnOk.Caption = Text(kTextOk);
    c.BtnCancel.Caption = Text(kTextCancel);
    c.BtnApply.Caption = Text(kTextApply);
    c.LabelIntf.Caption = Text(kTextInterface) + u":";
    // Refilling puts the entry captions into the new language and selects item 0 again, so any
    // selection and pending edit are lost.
    FillInterfaceList();
    c.CheckBoxShowIcon.Caption = Text(kTextShowTrayIcon);
    c.RadioBtnAlways.Caption = Text(kTextShowAlways);
    c.RadioBtnOnly.Caption = Text(kTextShowWhenNoOtherIcon);
    c.CheckBoxShowInet.Caption = Text(kTextShowInternet);
    c.LabelIcons.Caption = Text(kTextIconSet) + u":";
    SyncControls();
    View_.MenuChanged(MainMenu_);
}

// ---------------------------------------------------------------------------------------------
// Placement, show and hide

void TSettingsForm::ShowSettings() {
    // Only a hidden window is centred; an open window stays where it is.
    if (!View_.Visible()) CenterOnCursorMonitor();
    ShowInWorkArea();
}

void TSettingsForm::ShowForIntf(const std::u16string& key) {
    int index = -1;
    // An unknown key shows nothing.
    if (Intfs_.FindIndex(key, index) == nullptr) return;
    SelectIntfItem(index);  // loads the entry into the controls
    ShowSettings();
    Windowing().SetForegroundWindow(View_.Handle());
}

void TSettingsForm::HideAndTrimMemory() {
    HideWindow();
    SystemInfo().TrimWorkingSet();
}

void TSettingsForm::HideWindow() {
    View_.ShowWindow(sw::kHide);
    // Hides the window both through the window command and through the view's own Hide.
    View_.Hide();
}

void TSettingsForm::CenterOnCursorMonitor() {
    IMonitors& monitors = Monitors();
    TPoint pt;
    if (!monitors.GetCursorPos(pt)) return;
    TMonitorInfo info;
    MonitorHandle mon = monitors.MonitorFromPoint(pt);
    if (mon == 0 || !monitors.MonitorInfo(mon, info)) {
        // No monitor for the cursor: go by the monitor that holds the window, and look again.
        if (monitors.MonitorFromWindow(View_.Handle()) == 0) return;
        if (!monitors.GetCursorPos(pt)) return;
        mon = monitors.MonitorFromPoint(pt);
        if (mon == 0 || !monitors.MonitorInfo(mon, info)) return;
    }
    // Centred with the size the window takes on that monitor: moving onto a monitor of another
    // scale changes the window's DPI and with it the window's size.
    const TRect r = View_.BoundsRect();
    // The size is taken at the target monitor's DPI when that differs from the window's, since the
    // window is resized when it moves there.
    TSize size{r.Width(), r.Height()};
    const std::uint32_t dpi = monitors.MonitorDpi(mon);
    if (dpi != 0 && dpi != View_.Dpi()) size = View_.BoundsSizeAtDpi(dpi);
    // Integer division truncates toward zero, also for monitors left of or above the primary.
    const int left = info.Bounds.Left + (info.Bounds.Width() - size.Width) / 2;
    const int top = info.Bounds.Top + (info.Bounds.Height() - size.Height) / 2;
    View_.SetBounds(left, top, size.Width, size.Height);
}

void TSettingsForm::ShowInWorkArea() {
    IMonitors& monitors = Monitors();
    TMonitorInfo info;
    const MonitorHandle mon = monitors.MonitorFromWindow(View_.Handle());
    if (mon != 0 && monitors.MonitorInfo(mon, info)) {
        const TRect wa = info.WorkArea;
        const TRect r = View_.BoundsRect();
        int left = r.Left;
        int top = r.Top;
        const int w = r.Width();
        const int h = r.Height();
        if (top + h + 20 < wa.Top) top = wa.Top;
        // The window is pulled back when it lies almost wholly outside the work area. For example,
        // left -480 with width 500 gives -10, below a work-area left of 0, so left becomes 0; left
        // 1910 against a right edge of 1920 moves it to 1920 minus the width.
        if (left + w - 30 < wa.Left) left = wa.Left;
        if (wa.Right < left + 20) left = wa.Right - w;
        if (wa.Bottom < top + 20) top = wa.Bottom / 2;
        // The window is moved only when a rule changed its position.
        if (left != r.Left || top != r.Top) View_.SetBounds(left, top, w, h);
    }
    View_.ShowWindow(sw::kShow);
    View_.Show();
    // Showing a minimised window leaves it minimised, so it is restored as well.
    if (View_.Minimized()) View_.ShowWindow(sw::kRestore);
}

}  // namespace pv
