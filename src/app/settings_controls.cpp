/*
 * Builds the settings window's controls at their design size of 96 pixels per inch. Each control
 * gets its id, kind, name, rectangle and tab position, and then its own flags. It also works out
 * how wide a combo box's opened list is on the monitor.
 */
#include "app/settings_controls.h"

namespace pv {

namespace {

// Fills only the fields that every control has; the rest keep TControl's defaults. Without a
// tabOrder the control gets -1 and the Tab key skips it.
TControl Make(TControlId id, TControlKind kind, const char16_t* name, int left, int top, int width, int height,
              int tabOrder = -1) {
    TControl c;
    c.Id = id;
    c.Kind = kind;
    c.Name = name;
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
    c.TabOrder = tabOrder;
    return c;
}

}  // namespace

// Tab positions run 0 to 8 from ComboBoxIntf to BtnApply, in creation order; the labels and the
// frame stay out of the Tab order. RadioBtnAlways (top 77) sits almost on CheckBoxShowIcon (top
// 79), because the settings form shows only one of the two at a time.
TSettingsControls::TSettingsControls() {
    using K = TControlKind;
    using I = TControlId;
    LabelIntf = Make(I::LabelIntf, K::Label, u"LabelIntf", 16, 11, 60, 13);
    LabelIntf.Font = TFontKind::Bold;
    LabelIntf.AutoSize = true;
    ComboBoxIntf = Make(I::ComboBoxIntf, K::ComboBox, u"ComboBoxIntf", 16, 30, 435, 21, 0);
    ComboBoxIntf.DropDownCount = design::kDropDownCount;
    IntfFrame = Make(I::IntfFrame, K::Bevel, u"IntfFrame", 16, 65, 435, 147);
    CheckBoxShowIcon = Make(I::CheckBoxShowIcon, K::CheckBox, u"CheckBoxShowIcon", 28, 79, 415, 17, 1);
    RadioBtnAlways = Make(I::RadioBtnAlways, K::RadioButton, u"RadioBtnAlways", 28, 77, 415, 17, 2);
    RadioBtnOnly = Make(I::RadioBtnOnly, K::RadioButton, u"RadioBtnOnly", 28, 98, 415, 17, 3);
    CheckBoxShowInet = Make(I::CheckBoxShowInet, K::CheckBox, u"CheckBoxShowInet", 28, 121, 415, 17, 4);
    LabelIcons = Make(I::LabelIcons, K::Label, u"LabelIcons", 44, 151, 54, 13);
    LabelIcons.AutoSize = true;
    ComboBoxIconSet = Make(I::ComboBoxIconSet, K::ComboBox, u"ComboBoxIconSet", 44, 171, 229, 28, 5);
    ComboBoxIconSet.ItemHeight = design::kIconsItemHeight;
    BtnOk = Make(I::BtnOk, K::Button, u"BtnOk", 161, 221, 93, 25, 6);
    BtnOk.Default = true;
    BtnCancel = Make(I::BtnCancel, K::Button, u"BtnCancel", 260, 221, 92, 25, 7);
    BtnApply = Make(I::BtnApply, K::Button, u"BtnApply", 358, 221, 92, 25, 8);
    // Apply stays off until the user edits something.
    BtnApply.Enabled = false;
    LabelVersion = Make(I::LabelVersion, K::Label, u"LabelVersion", 8, 261, 37, 31);
    LabelVersion.Font = TFontKind::Glass;
    LabelVersion.AutoSize = true;
    LabelVersion.Glow = true;
    LabelWeb = Make(I::LabelWeb, K::Label, u"LabelWeb", 410, 261, 48, 31);
    LabelWeb.Font = TFontKind::Glass;
    LabelWeb.AutoSize = true;
    LabelWeb.RightAligned = true;
    LabelWeb.Glow = true;
    LabelWeb.Link = true;
}

// For example, at 96 DPI with widest text 300, 20 items against 16 shown and a scroll bar of 17:
// 300 + 17 + 8 = 325, below the cap of 800, then raised to a control width of 435. The cap is
// applied before the minimum, so a control wider than the cap keeps its own width.
int DropDownWidth(int widestText, int itemCount, int dropDownCount, int scrollBarWidth, int controlWidth, int dpi) {
    int w = widestText;
    if (itemCount > dropDownCount) w += scrollBarWidth;
    w += ScaleByDpi(design::kDropDownPadding, dpi);
    const int cap = ScaleByDpi(design::kDropDownMaxWidth, dpi);
    if (w > cap) w = cap;
    if (w < controlWidth) w = controlWidth;
    return w;
}

}  // namespace pv
