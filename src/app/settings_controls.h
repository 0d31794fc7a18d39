#pragma once
// The settings window's controls as data. The settings form keeps this state and runs the handlers;
// the backend's window mirrors it onto real controls (scaled from the design's 96 pixels per inch
// to the monitor's) and reports the user's actions back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pv {

// The design of the window, in pixels at 96 pixels per inch.
namespace design {
inline constexpr int kDpi = 96;
inline constexpr int kClientWidth = 466;
inline constexpr int kClientHeight = 277;
inline constexpr int kGlassBottom = 22;  // height of the glass frame at the bottom of the client area
inline constexpr int kGlowSize = 8;      // text glow of the two labels on the glass
inline constexpr int kFontHeight = -11;  // Tahoma, 8 point
inline constexpr int kLinkFontHeight = -12;  // Segoe UI, on the glass
inline constexpr char16_t kFontName[] = u"Tahoma";
inline constexpr char16_t kGlassFontName[] = u"Segoe UI";
inline constexpr int kIconsItemHeight = 22;
inline constexpr int kDropDownCount = 16;
inline constexpr int kShowInetGap = 8;  // between CheckBoxShowInet and the control above it
// The preview row of an icon set: six pictures, 34 pixels apart, inset 4 from the left and 3 from
// the top of the item.
inline constexpr int kPreviewLeft = 4;
inline constexpr int kPreviewTop = 3;
inline constexpr int kPreviewStep = 34;
inline constexpr int kPreviewCell = 16;
// The opened list of a combo box: widest text + 8, never wider than 800.
inline constexpr int kDropDownPadding = 8;
inline constexpr int kDropDownMaxWidth = 800;
}  // namespace design

// A design measure at another resolution, rounded half away from zero (as MulDiv).
constexpr int ScaleByDpi(int value, int dpi) {
    const long long p = static_cast<long long>(value) * dpi;
    const long long half = design::kDpi / 2;
    return static_cast<int>((p >= 0 ? p + half : p - half) / design::kDpi);
}

enum class TControlId : int {
    LabelIntf,
    ComboBoxIntf,
    IntfFrame,
    CheckBoxShowIcon,
    RadioBtnAlways,
    RadioBtnOnly,
    CheckBoxShowInet,
    LabelIcons,
    ComboBoxIconSet,
    BtnOk,
    BtnCancel,
    BtnApply,
    LabelVersion,
    LabelWeb,
};
inline constexpr int kControlCount = 14;

enum class TControlKind { Label, ComboBox, Bevel, CheckBox, RadioButton, Button };
// Tahoma -11, the same in bold, or Segoe UI -12 (the labels on the glass).
enum class TFontKind { Normal, Bold, Glass };

struct TControl {
    TControlId Id{};
    TControlKind Kind{};
    std::u16string Name;
    // Design position and size in client pixels.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    bool Enabled = true;
    std::u16string Caption;
    int TabOrder = -1;  // -1: not reached with the Tab key
    TFontKind Font = TFontKind::Normal;
    // Check boxes and radio buttons.
    bool Checked = false;
    // Combo boxes (drop-down lists without typing).
    std::vector<std::u16string> Items;
    int ItemIndex = -1;
    int DropDownCount = 8;
    int ItemHeight = 0;       // owner-drawn items of a fixed height when nonzero
    // Labels.
    bool AutoSize = false;      // the label takes the size of its text
    bool RightAligned = false;  // an auto-sized label keeps its right edge
    bool Glow = false;          // stands on the glass frame with a text glow
    bool Link = false;          // hand cursor, hot-light colour
    bool Underline = false;
    std::u16string Hint;
    // Buttons.
    bool Default = false;  // the Enter key presses it
};

// Every control of the settings window, in creation (and tab) order.
struct TSettingsControls {
    TSettingsControls();

    TControl LabelIntf, ComboBoxIntf, IntfFrame, CheckBoxShowIcon, RadioBtnAlways, RadioBtnOnly, CheckBoxShowInet,
        LabelIcons, ComboBoxIconSet, BtnOk, BtnCancel, BtnApply, LabelVersion, LabelWeb;

    std::array<TControl*, kControlCount> All() {
        return {&LabelIntf, &ComboBoxIntf, &IntfFrame, &CheckBoxShowIcon, &RadioBtnAlways, &RadioBtnOnly,
                &CheckBoxShowInet, &LabelIcons, &ComboBoxIconSet, &BtnOk, &BtnCancel, &BtnApply, &LabelVersion,
                &LabelWeb};
    }
    std::array<const TControl*, kControlCount> All() const {
        return {&LabelIntf, &ComboBoxIntf, &IntfFrame, &CheckBoxShowIcon, &RadioBtnAlways, &RadioBtnOnly,
                &CheckBoxShowInet, &LabelIcons, &ComboBoxIconSet, &BtnOk, &BtnCancel, &BtnApply, &LabelVersion,
                &LabelWeb};
    }
    TControl& operator[](TControlId id) { return *All()[static_cast<std::size_t>(id)]; }
    const TControl& operator[](TControlId id) const { return *All()[static_cast<std::size_t>(id)]; }
};

// The width of a combo box's opened list: the widest item text plus padding, plus a scroll bar when
// the list holds more items than it shows at once; at most the cap, at least the control's width.
// All measures in the same pixels (the design's values scaled to the monitor).
int DropDownWidth(int widestText, int itemCount, int dropDownCount, int scrollBarWidth, int controlWidth, int dpi);

}  // namespace pv
