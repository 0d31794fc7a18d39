/*
 * Creates the settings window's child controls from the control model and keeps them in step with
 * each later model. It also turns their notifications into calls on the settings form. The
 * constructor makes one window per model control, then applies fonts, positions, item heights,
 * glass and hints in that order; DpiChanged repeats that order after rebuilding the fonts. Mirror
 * compares a new model with Model_, the copy last applied, touches only what differs, then stores
 * it. The parent passes its messages to HandleMessage, which routes commands to Command,
 * owner-draw requests to DrawItem and painting to PaintStrip. A subclass on link labels reports
 * mouse entry and exit to the form.
 */
#include "win32app/settings_window.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <string>

#include "app/program.h"
#include "app/settings_form.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dib.h"
#include "platform/win32/handles.h"
#include "platform/win32/instance.h"
#include "platform/win32/late_bound.h"
#include "platform/win32/wstr.h"

namespace pv::win32 {

namespace {

// Glass needs desktop composition and themed text, both bound at run time: they may be missing or
// inert (as under Wine).
bool Composition() {
    // Either library missing means no glass, and the check comes before any call through them.
    if (!dwm::Available() || !uxtheme::Available()) return false;
    BOOL on = FALSE;
    // A failed query counts as off, just like a successful one that reports FALSE.
    return SUCCEEDED(dwm::DwmIsCompositionEnabled(&on)) && on != FALSE;
}

HFONT MakeFont(const char16_t* face, int designHeight, UINT dpi, int weight, bool underline) {
    LOGFONTW lf{};
    // The height is scaled to the current DPI here, so every font must be rebuilt when the DPI
    // changes, as DpiChanged does.
    lf.lfHeight = ScaleByDpi(designHeight, static_cast<int>(dpi));
    lf.lfWeight = weight;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    ::lstrcpynW(lf.lfFaceName, reinterpret_cast<const wchar_t*>(face), LF_FACESIZE);
    return ::CreateFontIndirectW(&lf);
}

// The same id must be passed to SetWindowSubclass and RemoveWindowSubclass, or the removal finds
// no subclass.
constexpr UINT_PTR kLabelSubclass = 1;

// The plain bottom strip where there is no glass: a little darker than the face, with an edge.
COLORREF StripColor() {
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Integer arithmetic on each channel: a face of 240,240,240 gives 225,225,225.
    return RGB(GetRValue(face) * 15 / 16, GetGValue(face) * 15 / 16, GetBValue(face) * 15 / 16);
}

}  // namespace

SettingsControls::SettingsControls(HWND parent, UINT dpi) : Parent_(parent), Dpi_(dpi) {
    // The classes of the controls (the common controls library is loaded here, when first needed).
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    // This must come before the first CreateWindowExW, which needs the combo box, button and
    // tooltip classes registered.
    comctl::InitCommonControlsEx(&icc);
    CreateFonts();
    for (const TControl* c : Model_.All()) {
        // Hwnds_ is indexed by the control's id, so the id doubles as the array slot.
        const auto index = static_cast<std::size_t>(c->Id);
        const wchar_t* cls = WC_STATICW;
        // Siblings overlap (the frame holds the boxes; the radio buttons lie where the check box lies).
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        switch (c->Kind) {
            case TControlKind::Label:
                // Glowing labels are drawn by DrawGlassLabel. Every label gets SS_NOTIFY so that
                // clicks arrive as STN_CLICKED.
                style |= c->Glow ? SS_OWNERDRAW | SS_NOTIFY : SS_LEFT | SS_NOTIFY;
                break;
            case TControlKind::Bevel:
                style |= SS_OWNERDRAW;  // paints its face too: the window clips its children
                break;
            case TControlKind::ComboBox:
                cls = WC_COMBOBOXW;
                style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP;
                // Owner-drawn items hold no text (Mirror adds them empty), so CBS_HASSTRINGS is
                // only for plain lists.
                if (c->ItemHeight != 0) style |= CBS_OWNERDRAWFIXED;
                else style |= CBS_HASSTRINGS;
                break;
            case TControlKind::CheckBox:
                cls = WC_BUTTONW;
                // Not an auto check box: a click leaves the mark alone until Mirror sets it from
                // the model.
                style |= BS_CHECKBOX | WS_TABSTOP | WS_GROUP;  // the model decides the check mark
                break;
            case TControlKind::RadioButton:
                cls = WC_BUTTONW;
                // Only RadioBtnAlways starts a group, so the radio buttons after it share its
                // arrow-key group.
                style |= BS_RADIOBUTTON | WS_TABSTOP | (c->Id == TControlId::RadioBtnAlways ? WS_GROUP : 0u);
                break;
            case TControlKind::Button:
                cls = WC_BUTTONW;
                style |= (c->Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_GROUP;
                break;
        }
        // Enter presses the default button (IDOK); Escape sends IDCANCEL, which no control has.
        const int id = c->Default ? IDOK : kFirstId + static_cast<int>(index);
        // Its Hwnds_ slot is still null here, so WantedRect skips measuring; auto-sized labels get
        // their real size in the Layout pass below.
        const RECT r = WantedRect(*c);
        HWND hwnd = ::CreateWindowExW(0, cls, W(c->Caption), style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, Parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      Instance(), nullptr);
        // Controls made before the failure stay as children of the parent.
        if (hwnd == nullptr) throw EError(u"Cannot create the settings window's controls");
        Hwnds_[index] = hwnd;
        // Passes this as the subclass data, so this object must outlive the label, because
        // LabelProc dereferences it.
        if (c->Kind == TControlKind::Label && c->Link) comctl::SetWindowSubclass(hwnd, LabelProc, kLabelSubclass, reinterpret_cast<DWORD_PTR>(this));
        // Sets how many items the open list shows, which Layout also uses to size the window.
        if (c->Kind == TControlKind::ComboBox) ::SendMessageW(hwnd, CB_SETMINVISIBLE, static_cast<WPARAM>(c->DropDownCount), 0);
        if (!c->Enabled) ::EnableWindow(hwnd, FALSE);
    }
    // The frame lies under everything it holds (children created later lie lower); tab stops keep
    // their order.
    ::SetWindowPos(Control(TControlId::IntfFrame), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Fonts go on first: sizing and item heights below depend on them.
    ApplyFonts();
    // Forced, because each window was created without its measured or list-open size.
    for (const TControl* c : Model_.All()) Layout(*c, true);
    ApplyItemHeights();
    UpdateGlass();
    // A control without a hint never causes the tooltip window to be created.
    for (const TControl* c : Model_.All())
        if (!c->Hint.empty()) SetHint(Control(c->Id), c->Hint);
}

void SettingsControls::CreateFonts() {
    // Each Reset replaces the old handle with the new one. ApplyFonts then sends the new handles
    // to the controls.
    Font_.Reset(MakeFont(design::kFontName, design::kFontHeight, Dpi_, FW_NORMAL, false));
    Bold_.Reset(MakeFont(design::kFontName, design::kFontHeight, Dpi_, FW_BOLD, false));
    Glass_.Reset(MakeFont(design::kGlassFontName, design::kLinkFontHeight, Dpi_, FW_NORMAL, false));
    GlassUnderline_.Reset(MakeFont(design::kGlassFontName, design::kLinkFontHeight, Dpi_, FW_NORMAL, true));
}

HFONT SettingsControls::FontOf(const TControl& c) const {
    // Normal, and any value not listed, falls through to the regular font.
    switch (c.Font) {
        case TFontKind::Bold:
            return static_cast<HFONT>(Bold_.Get());
        case TFontKind::Glass:
            // The underline is chosen per control, which is why Mirror sends the font again when
            // Underline changes.
            return static_cast<HFONT>(c.Underline ? GlassUnderline_.Get() : Glass_.Get());
        case TFontKind::Normal:
            break;
    }
    return static_cast<HFONT>(Font_.Get());
}

void SettingsControls::ApplyFonts() {
    for (const TControl* c : Model_.All())
        ::SendMessageW(Control(c->Id), WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*c)), TRUE);
}

void SettingsControls::ApplyItemHeights() {
    // After fonts and sizes: a combo box measures its selection field anew when either changes.
    HWND icons = Control(TControlId::ComboBoxIconSet);
    // Only the icon-set combo box is sized here.
    const int item = Scale(Model_.ComboBoxIconSet.ItemHeight);
    ::SendMessageW(icons, CB_SETITEMHEIGHT, 0, item);
    ::SendMessageW(icons, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item);
}

void SettingsControls::UpdateGlass() {
    Composited_ = Composition();
    if (Composited_) {
        // Only the bottom edge is extended, by the same scaled height PaintStrip uses for the
        // strip.
        MARGINS m{0, 0, 0, Scale(design::kGlassBottom)};
        // If extending fails, Composited_ drops to false and the plain strip is painted instead.
        Composited_ = SUCCEEDED(dwm::DwmExtendFrameIntoClientArea(Parent_, &m));
    }
    ::InvalidateRect(Parent_, nullptr, TRUE);
}

RECT SettingsControls::WantedRect(const TControl& c) const {
    // Position and size scale each on their own, so every control keeps its scaled size.
    RECT r{Scale(c.Left), Scale(c.Top), Scale(c.Left) + Scale(c.Width), Scale(c.Top) + Scale(c.Height)};
    HWND hwnd = Hwnds_[static_cast<std::size_t>(c.Id)];
    if (c.AutoSize && hwnd != nullptr) {
        // The label takes the size of its text; one that is aligned right keeps its right edge.
        RECT t{0, 0, 0, 0};
        // An empty caption is measured as one space, so the label keeps one line's height instead
        // of collapsing to zero.
        const std::u16string text = c.Caption.empty() ? u" " : c.Caption;
        {
            // The DC and the selected font live only inside this block, so both are given back
            // before the result is used.
            const WindowDc dc(hwnd);
            const SelectedObject font(dc.Get(), FontOf(c));
            ::DrawTextW(dc.Get(), W(text), -1, &t, DT_CALCRECT | DT_SINGLELINE | (c.Glow ? DT_NOPREFIX : 0u));
        }
        // Glowing labels are measured with DT_NOPREFIX because they are drawn that way; plain
        // statics show & as a prefix.
        const int w = t.right - t.left;
        // Example: a right-aligned label with a scaled right edge of 300 and a text width of 80
        // gets left = 220.
        if (c.RightAligned) r.left = r.right - w;
        else r.right = r.left + w;
        // The height also comes from the text, so the model's Height is ignored for auto-sized
        // labels.
        r.bottom = r.top + (t.bottom - t.top);
    }
    return r;
}

void SettingsControls::Layout(const TControl& c, bool force) {
    HWND hwnd = Control(c.Id);
    RECT r = WantedRect(c);
    if (c.Kind == TControlKind::ComboBox) {
        // A combo box's window height is its height with the list open.
        const int item = c.ItemHeight != 0 ? Scale(c.ItemHeight) : Scale(16);
        // Example: with a scaled Height of 21, an item height of 16 and DropDownCount 8, the
        // window is 21 + 128 + 2 = 151 pixels tall.
        r.bottom = r.top + Scale(c.Height) + item * c.DropDownCount + 2;
    }
    RECT now{};
    ::GetWindowRect(hwnd, &now);
    ::MapWindowPoints(nullptr, Parent_, reinterpret_cast<POINT*>(&now), 2);
    // Without force, an unchanged rectangle is left alone, so Mirror does not move controls
    // needlessly.
    if (force || !::EqualRect(&now, &r))
        ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SettingsControls::SetHint(HWND control, const std::u16string& hint) {
    // The tooltip is created on the first hint. If that fails, hints stay off and nothing is
    // reported.
    if (Tooltip_ == nullptr) {
        Tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Parent_, nullptr,
                                     Instance(), nullptr);
        if (Tooltip_ == nullptr) return;
    }
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip see that
    // control's mouse messages itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Parent_;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ::SendMessageW(Tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    if (hint.empty()) return;
    std::u16string text = hint;  // the tool keeps its own copy of the text
    ti.lpszText = const_cast<wchar_t*>(W(text));
    ::SendMessageW(Tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void SettingsControls::Mirror(const TSettingsControls& model) {
    for (const TControl* c : model.All()) {
        // The control's state as last mirrored; each comparison below is made against it.
        const TControl& was = Model_[c->Id];
        HWND hwnd = Control(c->Id);
        const bool captionChanged = c->Caption != was.Caption;
        if (captionChanged) ::SetWindowTextW(hwnd, W(c->Caption));
        if (c->Hint != was.Hint) SetHint(hwnd, c->Hint);
        if (c->Underline != was.Underline) {
            ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*c)), FALSE);
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (c->Kind == TControlKind::ComboBox) {
            // The list is rebuilt only when the items differ. Resetting the contents also clears
            // the selection.
            if (c->Items != was.Items) {
                ::SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
                for (const std::u16string& item : c->Items) {
                    if (c->ItemHeight != 0) ::SendMessageW(hwnd, CB_ADDSTRING, 0, 0);  // owner-drawn, no text
                    else ::SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item)));
                }
            }
            // After a rebuild, the current selection reads as -1, so any ItemIndex of 0 or more is
            // set again.
            if (::SendMessageW(hwnd, CB_GETCURSEL, 0, 0) != c->ItemIndex)
                ::SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(c->ItemIndex), 0);
        }
        if (c->Kind == TControlKind::CheckBox || c->Kind == TControlKind::RadioButton) {
            const WPARAM state = c->Checked ? BST_CHECKED : BST_UNCHECKED;
            // The check state is sent only when it differs, which avoids a needless repaint.
            if (static_cast<WPARAM>(::SendMessageW(hwnd, BM_GETCHECK, 0, 0)) != state)
                ::SendMessageW(hwnd, BM_SETCHECK, state, 0);
        }
        // A new caption changes a measured label's size, so it counts as a geometry change for
        // auto-sized controls.
        if (c->Left != was.Left || c->Top != was.Top || c->Width != was.Width || c->Height != was.Height ||
            (c->AutoSize && captionChanged))
            Layout(*c, false);
        // IsWindowEnabled is reduced to a bool before comparing, since a BOOL may be any nonzero
        // value.
        if ((::IsWindowEnabled(hwnd) != FALSE) != c->Enabled) ::EnableWindow(hwnd, c->Enabled ? TRUE : FALSE);
        // A visible window needs a change when the model hides it, and a hidden one when the model
        // shows it. SW_SHOWNA shows it without activating.
        if ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0 ? !c->Visible : c->Visible)
            ::ShowWindow(hwnd, c->Visible ? SW_SHOWNA : SW_HIDE);
    }
    // Stored only after every control is updated, because all the comparisons above read the
    // previous copy.
    Model_ = model;
}

void SettingsControls::DpiChanged(UINT dpi) {
    // The same order as the constructor, from the fonts through to the glass.
    Dpi_ = dpi;
    CreateFonts();
    ApplyFonts();
    for (const TControl* c : Model_.All()) Layout(*c, true);
    ApplyItemHeights();
    UpdateGlass();
}

std::optional<TControlId> SettingsControls::IdOf(HWND control) const {
    // A null handle never matches, even against a slot whose control was never created.
    for (std::size_t i = 0; i < Hwnds_.size(); ++i)
        if (Hwnds_[i] == control && control != nullptr) return static_cast<TControlId>(i);
    return std::nullopt;
}

// Without a program, or a program with no form, this is null and the controls' events are dropped.
TSettingsForm* SettingsControls::Form() const { return Program_ != nullptr ? Program_->Settings() : nullptr; }

// The id is ignored: the default button reports IDOK, so the handle is what identifies the
// control.
void SettingsControls::Command(WORD /*id*/, WORD code, HWND control) {
    const std::optional<TControlId> which = IdOf(control);
    TSettingsForm* form = Form();
    // Controls not in Hwnds_, and events arriving while there is no form, are ignored.
    if (!which || form == nullptr) return;
    const TControl& c = Model_[*which];
    switch (c.Kind) {
        case TControlKind::ComboBox:
            if (code == CBN_SELCHANGE) {
                // An empty list reports CB_ERR (-1), and that value is passed on to the form
                // unchanged.
                form->ComboSelect(*which, static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0)));
            } else if (code == CBN_DROPDOWN) {
                // The model's item texts are measured even for owner-drawn lists, whose items hold
                // no text in the control.
                int widest = 0;
                {
                    const WindowDc dc(control);
                    const SelectedObject font(dc.Get(), FontOf(c));
                    for (const std::u16string& item : c.Items) {
                        SIZE s{};
                        ::GetTextExtentPoint32W(dc.Get(), W(item), static_cast<int>(item.size()), &s);
                        if (s.cx > widest) widest = s.cx;
                    }
                }
                RECT r{};
                ::GetWindowRect(control, &r);
                // The form chooses the width from the widest text, the scroll bar's width, the
                // box's current width and the DPI.
                const int width = form->ComboDropDownWidth(*which, widest, ::GetSystemMetrics(SM_CXVSCROLL),
                                                           r.right - r.left, static_cast<int>(Dpi_));
                // A result of zero or less leaves the list at its current width.
                if (width > 0) ::SendMessageW(control, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
            }
            break;
        case TControlKind::CheckBox:
        case TControlKind::RadioButton:
        case TControlKind::Button:
        case TControlKind::Label:
            // Labels send this only because every label was created with SS_NOTIFY.
            if (code == BN_CLICKED) form->ControlClicked(*which);  // STN_CLICKED has the same code
            break;
        case TControlKind::Bevel:
            break;
    }
}

namespace {
// The usual link colour, for a theme whose hot-light colour would not stand out from the strip.
constexpr COLORREF kLinkBlue = RGB(0, 102, 204);

// A weighted brightness from 0 to 255. Example: kLinkBlue gives (0 + 59874 + 23256) / 1000 = 83.
int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }
bool Contrasts(COLORREF a, COLORREF b) {
    const int d = Luma(a) - Luma(b);
    // Colours must differ by more than 90 either way. Example: a strip with luma 225 against
    // kLinkBlue's 83 gives -142, which contrasts.
    return d > 90 || d < -90;
}
}  // namespace

void SettingsControls::DrawGlassLabel(const DRAWITEMSTRUCT& di, const TControl& c) {
    const std::u16string& text = c.Caption;
    RECT r = di.rcItem;
    COLORREF color = ::GetSysColor(c.Link ? COLOR_HOTLIGHT : COLOR_BTNTEXT);
    if (c.Link && !Contrasts(color, StripColor())) color = kLinkBlue;  // some themes' hot-light is near white
    const UINT format = DT_SINGLELINE | DT_NOPREFIX | (c.RightAligned ? DT_RIGHT : DT_LEFT);
    // Text is drawn on glass only under composition. If no paint buffer can be begun, the plain
    // drawing below is used instead.
    if (Composited_) {
        HDC paintDc = nullptr;
        // BPPF_ERASE clears the buffer first, so only the text and its glow land on the glass.
        BP_PAINTPARAMS params{sizeof params, BPPF_ERASE, nullptr, nullptr};
        const UniquePaintBuffer buffer(uxtheme::BeginBufferedPaint(di.hDC, &r, BPBF_TOPDOWNDIB, &params, &paintDc));
        if (buffer) {
            const UniqueTheme theme(uxtheme::OpenThemeData(Parent_, L"WINDOW"));
            const SelectedObject font(paintDc, FontOf(c));
            DTTOPTS opts{};
            opts.dwSize = sizeof opts;
            // Composited text keeps the alpha the glass needs, and the glow grows with the DPI.
            opts.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE | DTT_TEXTCOLOR;
            opts.iGlowSize = Scale(design::kGlowSize);
            opts.crText = color;
            uxtheme::DrawThemeTextEx(theme.Get(), paintDc, 0, 0, W(text), -1, format, &r, &opts);
            // Returning here keeps the opaque fill below from covering the glass.
            return;
        }
    }
    ::SetBkColor(di.hDC, StripColor());
    ::ExtTextOutW(di.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    const SelectedObject font(di.hDC, FontOf(c));
    ::SetBkMode(di.hDC, TRANSPARENT);
    ::SetTextColor(di.hDC, color);
    ::DrawTextW(di.hDC, W(text), -1, &r, format);
}

void SettingsControls::DrawItem(const DRAWITEMSTRUCT& di) {
    const std::optional<TControlId> which = IdOf(di.hwndItem);
    // Owner-draw requests from windows other than these controls are ignored.
    if (!which) return;
    const TControl& c = Model_[*which];
    // Only glowing labels are owner-drawn, so this is the only label path.
    if (c.Kind == TControlKind::Label) {
        DrawGlassLabel(di, c);
        return;
    }
    // The bevel fills its own face, since the parent clips its children and would leave the area
    // unpainted.
    if (c.Kind == TControlKind::Bevel) {
        RECT r = di.rcItem;
        ::FillRect(di.hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawEdge(di.hDC, &r, EDGE_ETCHED, BF_RECT);
        return;
    }
    // An icon set's preview, composed off screen (no flicker, and the pictures' alpha is blended
    // on a 32-bit surface): highlight or window colour, the pictures, the focus rectangle.
    const int w = di.rcItem.right - di.rcItem.left;
    const int h = di.rcItem.bottom - di.rcItem.top;
    // A zero-size DIB cannot be created, so an empty item draws nothing.
    if (w <= 0 || h <= 0) return;
    BITMAPINFO bi = win32::TopDown32BitInfo(w, h);
    void* bits = nullptr;
    UniqueGdiObject bitmap(::CreateDIBSection(di.hDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueDc memory(::CreateCompatibleDC(di.hDC));
    // If either allocation fails, the item is left undrawn for this pass.
    if (!bitmap || !memory) return;
    const SelectedObject surface(memory.Get(), bitmap.Get());
    RECT local{0, 0, w, h};
    const bool selected = (di.itemState & ODS_SELECTED) != 0;
    ::FillRect(memory.Get(), &local, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    TSettingsForm* form = Form();
    // itemID is -1 when the list is empty; then only the background and the focus rectangle are
    // drawn.
    if (static_cast<int>(di.itemID) >= 0 && form != nullptr) {
        // The form places the pictures within the item's w by h area at the current DPI.
        for (const TPlacedPicture& p : form->IconSetPreview(static_cast<int>(di.itemID), TRect{0, 0, w, h},
                                                            static_cast<int>(Dpi_)))
            Icons().DrawIcon(p.Picture, reinterpret_cast<std::uintptr_t>(memory.Get()), p.X, p.Y, p.Size);
    }
    // ODS_NOFOCUSRECT is set while keyboard cues are hidden; the rectangle is drawn only when it
    // is absent.
    if ((di.itemState & ODS_FOCUS) != 0 && (di.itemState & ODS_NOFOCUSRECT) == 0) ::DrawFocusRect(memory.Get(), &local);
    ::BitBlt(di.hDC, di.rcItem.left, di.rcItem.top, w, h, memory.Get(), 0, 0, SRCCOPY);
}

void SettingsControls::PaintStrip(HDC dc) {
    RECT client{};
    ::GetClientRect(Parent_, &client);
    RECT strip = client;
    // The strip's height is the same scaled kGlassBottom that UpdateGlass extends the frame by.
    strip.top = strip.bottom - Scale(design::kGlassBottom);
    if (Composited_) {
        ::FillRect(dc, &strip, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));  // the glass shows through
        return;
    }
    ::SetBkColor(dc, StripColor());
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &strip, nullptr, 0, nullptr);
    RECT edge = strip;
    // A one-pixel shadow line marks the top edge of the strip.
    edge.bottom = edge.top + 1;
    ::FillRect(dc, &edge, ::GetSysColorBrush(COLOR_3DSHADOW));
}

bool SettingsControls::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND:
            // Menu and accelerator commands are left to the caller.
            if (lParam == 0) return false;  // menus and accelerators
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            result = 0;
            return true;
        case DM_GETDEFID:
            // Reports IDOK with DC_HASDEFID as the default button, so Enter presses it.
            result = MAKELRESULT(IDOK, DC_HASDEFID);
            return true;
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Only combo box items are measured here. This arrives while the owner-drawn combo box
            // is being created, before its handle is in Hwnds_, hence the fixed design height.
            if (mi->CtlType != ODT_COMBOBOX) return false;
            mi->itemHeight = static_cast<UINT>(Scale(design::kIconsItemHeight));
            result = TRUE;
            return true;
        }
        case WM_DRAWITEM:
            // DrawItem ignores windows it does not know.
            DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            result = TRUE;
            return true;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Handling WM_PAINT here means the parent paints nothing but the strip.
            HDC dc = ::BeginPaint(Parent_, &ps);
            PaintStrip(dc);
            ::EndPaint(Parent_, &ps);
            result = 0;
            return true;
        }
        case WM_DWMCOMPOSITIONCHANGED:
            // Labels draw differently by Composited_, so every control is redrawn after the glass
            // is updated.
            UpdateGlass();
            for (HWND h : Hwnds_) ::InvalidateRect(h, nullptr, TRUE);
            result = 0;
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK SettingsControls::LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR ref) {
    // The SettingsControls pointer given as subclass data in the constructor.
    auto* self = reinterpret_cast<SettingsControls*>(ref);
    // Exceptions are caught and reported here, so none leaves the window procedure.
    try {
        switch (message) {
            case WM_SETCURSOR:
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                // Returns without calling DefSubclassProc, so the static cannot reset the cursor.
                return TRUE;
            case WM_MOUSEMOVE:
                // One leave request per entry. TME_LEAVE sends one WM_MOUSELEAVE and then stops,
                // which is why the flag is cleared there. The flag is shared by all link labels.
                if (!self->Tracking_) {
                    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
                    self->Tracking_ = ::TrackMouseEvent(&tme) != FALSE;
                    // The hover is reported for LabelWeb, whichever link label received the mouse.
                    if (TSettingsForm* form = self->Form()) form->LabelHover(TControlId::LabelWeb, true);
                }
                break;
            case WM_MOUSELEAVE:
                self->Tracking_ = false;
                if (TSettingsForm* form = self->Form()) form->LabelHover(TControlId::LabelWeb, false);
                break;
            case WM_NCDESTROY:
                // The subclass is removed as the window is destroyed, using the same id it was
                // installed with.
                comctl::RemoveWindowSubclass(hwnd, LabelProc, kLabelSubclass);
                break;
            default:
                break;
        }
    } catch (...) {
        ReportException();
    }
    // All other messages, including the mouse ones handled above, continue to the static's own
    // procedure.
    return comctl::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace pv::win32
