// The settings window: filling its lists, loading an entry into the controls, the icon set
// preview, applying a choice, the buttons, the options menu and the opened lists' width.
#include "app/main_form.h"
#include "netmon/interface_list.h"
#include "settings/paths_and_text.h"

namespace pv {

namespace {

int ClampIndex(int index, const TControl& combo) {
    return index >= 0 && static_cast<std::size_t>(index) < combo.Items.size() ? index : -1;
}

}  // namespace

void TMainForm::SyncControls() { View_.ControlsChanged(Controls_); }

// ---------------------------------------------------------------------------------------------
// Lists

void TMainForm::FillIconSetList() {
    TControl& cb = Controls_.CBIcons;
    cb.Items.assign(static_cast<std::size_t>(Sets_ ? Sets_->Count() : 0), std::u16string());
    cb.ItemIndex = -1;
    SyncControls();
}

void TMainForm::FillInterfaceList() {
    TControl& cb = Controls_.CBIntf;
    cb.Items.clear();
    cb.ItemIndex = -1;
    if (Intfs_) {
        int index = 0;
        TInterfaceEntry* entry = nullptr;
        while (Intfs_->Next(index, entry)) cb.Items.push_back(IntfCaption(*entry));
    }
    if (!cb.Items.empty()) cb.ItemIndex = 0;
    ShowSelectedInterface();
    SyncControls();
}

void TMainForm::SelectIntfItem(int index) {
    Controls_.CBIntf.ItemIndex = ClampIndex(index, Controls_.CBIntf);
    ShowSelectedInterface();
}

// ---------------------------------------------------------------------------------------------
// Loading the selected entry

void TMainForm::ShowSelectedInterface() {
    TSettingsControls& c = Controls_;
    if (c.CBIntf.ItemIndex < 0 || !Intfs_) return;
    const TInterfaceEntry* entry = Intfs_->ByIndex(c.CBIntf.ItemIndex);
    if (entry == nullptr) return;
    if (c.CBIntf.ItemIndex == 0) {
        c.CheckBoxShowIcon.Visible = false;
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
    const TIconSet* set = Sets_ ? Sets_->FindIconSet(entry->IconSet, setIndex) : nullptr;
    c.CBIcons.ItemIndex = ClampIndex(set != nullptr ? setIndex : 0, c.CBIcons);
    // A freshly loaded entry has no pending change.
    c.BtnApply.Enabled = false;
    SyncControls();
}

// ---------------------------------------------------------------------------------------------
// The icon set preview

void TMainForm::CBIconsDrawItem(int index, const TRect& rect, std::uintptr_t dc, int dpi) {
    if (!Sets_) return;
    const TIconSet* set = Sets_->GetIconSet(index);
    if (set == nullptr) return;
    const int pictures[] = {set->Idle, set->Both, set->SentOnly, set->ReceivedOnly, set->Down, set->InetOverlay};
    // The cells grow with the resolution; the pictures keep their size, centred in their cells.
    const int inset = (ScaleByDpi(design::kPreviewCell, dpi) - kImageSize) / 2;
    const int top = rect.Top + ScaleByDpi(design::kPreviewTop, dpi) + inset;
    for (int i = 0; i < 6; ++i) {
        if (pictures[i] < 0) continue;
        const int left = rect.Left + ScaleByDpi(design::kPreviewLeft + i * design::kPreviewStep, dpi) + inset;
        Images_->Draw(pictures[i], dc, left, top);
    }
}

// ---------------------------------------------------------------------------------------------
// User changes

void TMainForm::SettingsEdited() {
    Controls_.BtnApply.Enabled = true;
    SyncControls();
}

void TMainForm::ControlClicked(TControlId id) {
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
            c.RadioBtnAlways.Checked = id == TControlId::RadioBtnAlways;
            c.RadioBtnOnly.Checked = id == TControlId::RadioBtnOnly;
            SettingsEdited();
            break;
        }
        case TControlId::BtnOK:
            ApplyAndClose();
            break;
        case TControlId::BtnCancel:
            CancelSettings();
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

void TMainForm::ComboSelect(TControlId id, int index) {
    TControl& combo = Controls_[id];
    if (combo.Kind != TControlKind::ComboBox) return;
    combo.ItemIndex = ClampIndex(index, combo);
    if (id == TControlId::CBIntf) ShowSelectedInterface();
    if (id == TControlId::CBIcons) SettingsEdited();
    SyncControls();
}

int TMainForm::ComboDropDownWidth(TControlId id, int widestText, int scrollBarWidth, int controlWidth, int dpi) const {
    const TControl& combo = Controls_[id];
    if (combo.Kind != TControlKind::ComboBox || combo.Items.empty()) return 0;
    return DropDownWidth(widestText, static_cast<int>(combo.Items.size()), combo.DropDownCount, scrollBarWidth,
                         controlWidth, dpi);
}

void TMainForm::LabelHover(TControlId id, bool inside) {
    TControl& label = Controls_[id];
    if (!label.Link) return;
    label.Underline = inside;
    SyncControls();
}

// ---------------------------------------------------------------------------------------------
// Applying

bool TMainForm::ApplyChanges() {
    const TSettingsControls& c = Controls_;
    if (c.CBIntf.ItemIndex < 0 || c.CBIcons.ItemIndex < 0 || !Intfs_ || !Sets_) return false;
    TInterfaceEntry* entry = Intfs_->ByIndex(c.CBIntf.ItemIndex);
    const TIconSet* set = Sets_->GetIconSet(c.CBIcons.ItemIndex);
    if (entry == nullptr || set == nullptr) return false;
    if (entry->Key == kAllIntfsKey) {
        entry->OwnIcon = c.RadioBtnAlways.Checked;
        entry->FallbackIcon = c.RadioBtnOnly.Checked;  // a run-time mark, never stored
    } else {
        entry->OwnIcon = c.CheckBoxShowIcon.Checked;
    }
    entry->InetIcon = c.CheckBoxShowInet.Checked;
    entry->IconSet = set->Name;
    Intfs_->SaveIntf(*entry);
    RefreshIconVisibility();
    return true;
}

void TMainForm::ApplySettings() {
    if (ApplyChanges()) Controls_.BtnApply.Enabled = false;
    SyncControls();
}

void TMainForm::ApplyAndClose() {
    if (!Controls_.BtnApply.Enabled || ApplyChanges()) HideSettings();
}

void TMainForm::CancelSettings() { HideSettings(); }

// ---------------------------------------------------------------------------------------------
// The options menu

void TMainForm::ToggleExcludeBroadcast() {
    MenuItemExcludeSvc_->Checked = !MenuItemExcludeSvc_->Checked;
    if (Opts_) Opts_->ExcludeSvc = MenuItemExcludeSvc_->Checked;
    View_.MenuChanged(MainMenu_);
}

void TMainForm::ToggleRoundedAmounts() {
    MenuItemBytes_->Checked = !MenuItemBytes_->Checked;
    if (Opts_) Opts_->UseRound = MenuItemBytes_->Checked;
    View_.MenuChanged(MainMenu_);
}

// ---------------------------------------------------------------------------------------------
// Texts of the controls

void TMainForm::ApplyControlTexts() {
    TSettingsControls& c = Controls_;
    c.BtnOK.Caption = T(kTextOk);
    c.BtnCancel.Caption = T(kTextCancel);
    c.BtnApply.Caption = T(kTextApply);
    c.LabelIntf.Caption = T(kTextInterface) + u":";
    FillInterfaceList();
    c.CheckBoxShowIcon.Caption = T(kTextShowTrayIcon);
    c.RadioBtnAlways.Caption = T(kTextShowAlways);
    c.RadioBtnOnly.Caption = T(kTextShowWhenNoOtherIcon);
    c.CheckBoxShowInet.Caption = T(kTextShowInternet);
    c.LabelIcons.Caption = T(kTextIconSet) + u":";
    SyncControls();
}

}  // namespace pv
