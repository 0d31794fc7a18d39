/*
 * A GTK 3 settings window that turns a model of controls and a menu tree into widgets and passes
 * the user's actions to a host. The first ControlsChanged builds every widget on a fixed layout
 * under a menu bar. Each later call compares every control with the copy kept from the call before
 * and changes only what differs. Clicks, combo choices, link hovers, Escape and Enter, and menu
 * activations go to the host, while the Mirroring_ counter keeps the signals that model-driven
 * changes raise from being taken as the user's. The icon-set combo shows cairo surfaces painted
 * from the host's preview pixels, drawn again when the scale factor or the theme's lightness
 * changes.
 */
#include "linuxwindow/gtk_settings_window.h"

#include <cairo-gobject.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_form.h"
#include "linuxwindow/mnemonic.h"
#include "platform/utf.h"

namespace pv::linuxwindow {

namespace {

// Styles the two classes this window adds: "pulsivo-strip" on the bottom strip box and
// "pulsivo-link" on link labels. Colours are derived from the current theme, so they follow a
// theme change.
constexpr char kCss[] =
    ".pulsivo-strip { background-color: shade(@theme_bg_color, 0.94);"
    " border-top: 1px solid alpha(currentColor, 0.2); }"
    ".pulsivo-link { color: mix(@theme_selected_bg_color, @theme_fg_color, 0.25); }";

// The preview row's width in design pixels: six cells from the left inset, and the inset again.
constexpr int kPreviewRowWidth = design::kPreviewLeft * 2 + 5 * design::kPreviewStep + design::kPreviewCell;

// Every caption, name and hint handed to GTK passes through this, because GTK takes UTF-8.
std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// Straight-alpha 0xAARRGGBB into a cairo surface's premultiplied pixel.
std::uint32_t Premultiplied(std::uint32_t argb) {
    // Rounds to the nearest value: for 0x80FF0000 the alpha is 128 and the red becomes
    // (255*128+127)/255 = 128, giving 0x80800000. Alpha 255 leaves each channel as it is, and
    // alpha 0 zeroes all of them.
    const std::uint32_t a = argb >> 24;
    const auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | channel(argb >> 16 & 0xFF) << 16 | channel(argb >> 8 & 0xFF) << 8 | channel(argb & 0xFF);
}

// One instance owns one toplevel window, and the host must outlive it. Each signal is connected
// with the instance as its data and disconnected again in the destructor.
class TGtkSettingsWindow final : public ISettingsWindow {
public:
    explicit TGtkSettingsWindow(ISettingsWindowHost& host);
    ~TGtkSettingsWindow() noexcept override;
    TGtkSettingsWindow(const TGtkSettingsWindow&) = delete;
    TGtkSettingsWindow& operator=(const TGtkSettingsWindow&) = delete;

    void SetCaption(const std::u16string& caption) override {
        gtk_window_set_title(GTK_WINDOW(Window_), Utf8(caption).c_str());
    }
    void MenuChanged(const TMenuItem& mainMenu) override;
    void ControlsChanged(const TSettingsControls& controls) override;
    TRect BoundsRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    // GTK's scale factor is a whole number, so the reported DPI is always a whole multiple of
    // design::kDpi.
    std::uint32_t Dpi() const override { return static_cast<std::uint32_t>(design::kDpi * Scale()); }
    void Show() override;
    void Hide() override;
    void Restore() override { gtk_window_deiconify(GTK_WINDOW(Window_)); }
    // Kept up to date by window-state events, not asked of the window.
    bool Minimized() const override { return Minimized_; }
    bool LightTheme() const override;
    // Sets the default GtkSettings, so the dark preference reaches every window of the process,
    // not just this one.
    void SetPreferDark(bool dark) override {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    }
    void ShowMessage(const std::u16string& caption, const std::u16string& text, int kind) override;

private:
    // Links one item of the menu tree to the widget built for it. The pointer stays valid only as
    // long as the tree given to MenuChanged does.
    struct TMenuWidget {
        const TMenuItem* Item;
        GtkWidget* Widget;
    };

    // Never below 1, so the multiplications and divisions by it below stay defined.
    int Scale() const { return std::max(1, gtk_widget_get_scale_factor(Window_)); }
    // Both return a reference into the arrays, so CreateControl and CreateControls can store into
    // them by control id.
    GtkWidget*& Outer(TControlId id) { return Outer_[static_cast<std::size_t>(id)]; }
    GtkWidget*& Inner(TControlId id) { return Inner_[static_cast<std::size_t>(id)]; }
    void CreateControls(const TSettingsControls& model);
    GtkWidget* CreateControl(const TControl& c);
    void Mirror(const TControl& c, const TControl* was);
    void Place(const TControl& c);
    void SetLabelText(const TControl& c);
    void FillCombo(const TControl& c);
    void RenderPreviews();
    void SetFocusChain(const TSettingsControls& model);
    void BuildMenuBar();
    void BuildMenu(GtkWidget* shell, const TMenuItem& parent);
    void UpdateMenu();
    void CenterOnPointerMonitor();
    bool KeyPressed(const GdkEventKey& key);
    void PressIfUsable(TControlId id);
    std::optional<TControlId> IdOf(GtkWidget* widget) const;

    // GTK's signals, with the window as their data. None lets an exception out into GTK.
    static void OnClicked(GtkWidget* widget, gpointer self);
    static void OnComboChanged(GtkWidget* widget, gpointer self);
    static gboolean OnLinkCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
    static gboolean OnLinkPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static void OnMenuActivate(GtkWidget* widget, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void OnStyleOrScale(GtkWidget*, gpointer self);
    static void OnScaleNotify(GObject*, GParamSpec*, gpointer self);

    // The receiver of every user action. It must outlive the window, because the signal handlers
    // reach it through this reference.
    ISettingsWindowHost& Host_;
    GtkWidget* Window_ = nullptr;
    GtkWidget* MenuBar_ = nullptr;
    GtkWidget* Fixed_ = nullptr;
    GtkWidget* Strip_ = nullptr;
    // The last radio button created. Every later radio button joins its group, which makes all of
    // them one group.
    GtkWidget* RadioGroup_ = nullptr;
    GtkListStore* Previews_ = nullptr;  // the icon set list: one preview surface per set
    // Per control: the widget placed on the layout and the one that shows the state (the same but
    // for the link, whose label sits in an event box).
    std::array<GtkWidget*, kControlCount> Outer_{};
    std::array<GtkWidget*, kControlCount> Inner_{};
    std::optional<TSettingsControls> Model_;  // as last mirrored
    const TMenuItem* Menu_ = nullptr;
    std::vector<TMenuWidget> MenuWidgets_;
    // A counter rather than a flag, so that a mirror running inside another still counts as
    // model-driven.
    int Mirroring_ = 0;      // model changes under way: the widgets' signals are not the user's
    // True while the host handles a menu click. MenuChanged then postpones rebuilding the bar,
    // because the clicked item's widget is still in use.
    bool InMenuClick_ = false;
    // Set by MenuChanged during a click. OnMenuActivate then rebuilds the bar once the host has
    // returned.
    bool MenuRebuildDue_ = false;
    // SetBounds was called since the last Hide. Show then keeps that place instead of centring the
    // window.
    bool BoundsGiven_ = false;
    bool Minimized_ = false;
    // The scale the preview surfaces were last drawn at. 0 forces RenderPreviews to draw them
    // again.
    int PreviewScale_ = 0;
    bool PreviewLight_ = true;
};

// Runs a callback of GTK's with the window, keeping exceptions inside.
template <typename TFunction>
void Guarded(TFunction&& f) noexcept {
    // Every exception is caught and only a fixed warning is logged, so neither its type nor its
    // message gets out.
    try {
        f();
    } catch (...) {
        g_warning("pulsivo: the settings window could not handle an event");
    }
}

// Builds the empty window: a vertical box holding the menu bar and the fixed layout. The controls
// come with the first ControlsChanged, and the menu with the first MenuChanged.
TGtkSettingsWindow::TGtkSettingsWindow(ISettingsWindowHost& host) : Host_(host) {
    Window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Takes a reference of the window's own, so the GtkWidget stays valid until the destructor
    // drops it after gtk_widget_destroy.
    g_object_ref_sink(Window_);
    gtk_widget_set_name(Window_, "SettingsWindow");
    // The window's size comes from its controls' requests and is never set by the user.
    gtk_window_set_resizable(GTK_WINDOW(Window_), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(Window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
    // The provider is added for the whole screen, so its classes also match widgets created later.
    // The screen keeps a reference of its own, which is why ours is released right after.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(Window_), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    MenuBar_ = gtk_menu_bar_new();
    gtk_widget_set_name(MenuBar_, "MainMenu");
    Fixed_ = gtk_fixed_new();
    // The layout is never smaller than the design's client area, converted by LayoutPixels.
    gtk_widget_set_size_request(Fixed_, LayoutPixels(design::kClientWidth), LayoutPixels(design::kClientHeight));
    gtk_box_pack_start(GTK_BOX(column), MenuBar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), Fixed_, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(Window_), column);
    // Only the contents are shown here; the window itself appears when Show presents it.
    gtk_widget_show_all(column);

    // All five handlers get this object as data, which is what lets the destructor find and
    // disconnect them.
    g_signal_connect(Window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(Window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(Window_, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(Window_, "style-updated", G_CALLBACK(OnStyleOrScale), this);
    g_signal_connect(Window_, "notify::scale-factor", G_CALLBACK(OnScaleNotify), this);
}

// Disconnects every handler that carries this object before the window is destroyed, so no signal
// that destruction raises calls into a half-destroyed instance. The link's realize handler carries
// no data and uses none.
TGtkSettingsWindow::~TGtkSettingsWindow() noexcept {
    g_signal_handlers_disconnect_by_data(Window_, this);
    for (const TMenuWidget& m : MenuWidgets_) g_signal_handlers_disconnect_by_data(m.Widget, this);
    for (GtkWidget* w : Outer_)
        if (w != nullptr) g_signal_handlers_disconnect_by_data(w, this);
    for (GtkWidget* w : Inner_)
        if (w != nullptr) g_signal_handlers_disconnect_by_data(w, this);
    gtk_widget_destroy(Window_);
    // Drops the reference taken in the constructor.
    g_object_unref(Window_);
    // Drops the list store created in CreateControl; the combo box holds a reference of its own.
    if (Previews_ != nullptr) g_object_unref(Previews_);
}

// ---------------------------------------------------------------------------------------------
// The controls

GtkWidget* TGtkSettingsWindow::CreateControl(const TControl& c) {
    // Returns the widget to be put on the layout and records in Inner the one that shows the
    // control's state. The two are the same widget for every kind except a link, whose inner label
    // sits inside an event box.
    GtkWidget* w = nullptr;
    switch (c.Kind) {
        case TControlKind::Label: {
            GtkWidget* label = gtk_label_new(nullptr);
            gtk_label_set_xalign(GTK_LABEL(label), c.RightAligned ? 1.0F : 0.0F);
            Inner(c.Id) = label;
            // A plain label is both its own outer and inner widget; the caller records it as
            // outer.
            if (!c.Link) return label;
            // A link: hand cursor, the theme's link colour, underlined while the pointer is on it.
            w = gtk_event_box_new();
            gtk_container_add(GTK_CONTAINER(w), label);
            gtk_widget_show(label);
            gtk_style_context_add_class(gtk_widget_get_style_context(label), "pulsivo-link");
            // Only these three kinds of events reach the event box, and its handlers use all of
            // them.
            gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK);
            g_signal_connect(w, "enter-notify-event", G_CALLBACK(OnLinkCrossing), this);
            g_signal_connect(w, "leave-notify-event", G_CALLBACK(OnLinkCrossing), this);
            g_signal_connect(w, "button-press-event", G_CALLBACK(OnLinkPress), this);
            // The cursor needs the box's GdkWindow, which exists only once the box is realized.
            // The unary plus turns the capture-less lambda into a plain function pointer for
            // G_CALLBACK.
            g_signal_connect(w, "realize", G_CALLBACK(+[](GtkWidget* box, gpointer) {
                                 GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(box), "pointer");
                                 gdk_window_set_cursor(gtk_widget_get_window(box), hand);
                                 // A display that does not know the "pointer" cursor yields null,
                                 // and setting null falls back to the parent's cursor.
                                 if (hand != nullptr) g_object_unref(hand);
                             }),
                             nullptr);
            return w;
        }
        case TControlKind::ComboBox:
            // A nonzero item height marks the icon-set combo, whose rows are pictures. Every other
            // combo lists text.
            if (c.ItemHeight != 0) {
                // The icon sets: each row is its set's preview, drawn by us at the window's scale.
                Previews_ = gtk_list_store_new(1, CAIRO_GOBJECT_TYPE_SURFACE);
                w = gtk_combo_box_new_with_model(GTK_TREE_MODEL(Previews_));
                GtkCellRenderer* cell = gtk_cell_renderer_pixbuf_new();
                // Every row gets the same fixed size: the preview row's width and the control's
                // item height.
                gtk_cell_renderer_set_fixed_size(cell, kPreviewRowWidth, c.ItemHeight);
                gtk_cell_renderer_set_alignment(cell, 0.0F, 0.5F);
                gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(w), cell, TRUE);
                gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(w), cell, "surface", 0);
            } else {
                w = gtk_combo_box_text_new();
                // Long interface names end in an ellipsis rather than widen the window; the opened
                // list is as wide as its widest name.
                gtk_combo_box_set_popup_fixed_width(GTK_COMBO_BOX(w), FALSE);
                GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w));
                for (GList* i = cells; i != nullptr; i = i->next)
                    g_object_set(i->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
                g_list_free(cells);
            }
            // Both kinds of combo report their choice through OnComboChanged.
            g_signal_connect(w, "changed", G_CALLBACK(OnComboChanged), this);
            break;
        case TControlKind::Bevel:
            w = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(w), GTK_SHADOW_ETCHED_IN);
            break;
        case TControlKind::CheckBox:
            w = gtk_check_button_new();
            g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), this);
            break;
        case TControlKind::RadioButton:
            // One group: selecting the model's button deselects the other.
            w = gtk_radio_button_new(RadioGroup_ != nullptr ? gtk_radio_button_get_group(GTK_RADIO_BUTTON(RadioGroup_))
                                                            : nullptr);
            // The next radio button joins this one's group.
            RadioGroup_ = w;
            g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), this);
            break;
        case TControlKind::Button:
            w = gtk_button_new();
            g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), this);
            break;
    }
    // For every kind except the label, the outer widget is also the one that shows the state.
    Inner(c.Id) = w;
    return w;
}

// Runs once, on the first model. Widgets are put on the layout at (0, 0); the Mirror calls that
// follow give them their text, size and place.
void TGtkSettingsWindow::CreateControls(const TSettingsControls& model) {
    // The strip at the bottom lies under the two labels on it, the frame under what it holds:
    // GtkFixed draws its children in the order they were put.
    Strip_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(Strip_), "pulsivo-strip");
    gtk_widget_set_size_request(Strip_, LayoutPixels(design::kClientWidth), LayoutPixels(design::kGlassBottom));
    gtk_fixed_put(GTK_FIXED(Fixed_), Strip_, 0, LayoutPixels(design::kClientHeight - design::kGlassBottom));
    gtk_widget_show(Strip_);
    // stable_partition moves every bevel to the front and keeps the order of each part. Frames are
    // therefore put, and drawn, before the controls that lie on them.
    const auto all = model.All();
    std::vector<const TControl*> order(all.begin(), all.end());
    std::stable_partition(order.begin(), order.end(),
                          [](const TControl* c) { return c->Kind == TControlKind::Bevel; });
    for (const TControl* c : order) {
        GtkWidget* w = CreateControl(*c);
        Outer(c->Id) = w;
        const std::string name = Utf8(c->Name);
        gtk_widget_set_name(w, name.c_str());
        // Only a link's label differs from its outer widget; for a control named X it is named
        // "X.Text".
        if (Inner(c->Id) != w) gtk_widget_set_name(Inner(c->Id), (name + ".Text").c_str());
        if (c->Glow) {
            // On the strip: the first from its left edge, one aligned right from its right edge.
            const int margin = LayoutPixels(c->RightAligned ? design::kClientWidth - c->Left - c->Width : c->Left);
            if (c->RightAligned) gtk_widget_set_margin_end(w, margin);
            else gtk_widget_set_margin_start(w, margin);
            gtk_widget_set_valign(w, GTK_ALIGN_CENTER);
            if (c->RightAligned) gtk_box_pack_end(GTK_BOX(Strip_), w, FALSE, FALSE, 0);
            else gtk_box_pack_start(GTK_BOX(Strip_), w, FALSE, FALSE, 0);
            continue;
        }
        // The layout leaves the widget at its natural size until Place gives it its design size
        // and position.
        gtk_fixed_put(GTK_FIXED(Fixed_), w, 0, 0);
    }
    for (const TControl* c : model.All()) {
        // When more than one control is marked Default, the last of them in All() stays the
        // window's default.
        if (c->Default) {
            gtk_widget_set_can_default(Outer(c->Id), TRUE);
            gtk_window_set_default(GTK_WINDOW(Window_), Outer(c->Id));
        }
        // A label's mnemonic moves to the control after it, as a static control's does.
        if (c->Kind == TControlKind::Label) {
            // Searches All() from the position after Id for the first control that takes focus
            // (TabOrder >= 0). If none is found, the label gets no mnemonic widget.
            const auto next = std::find_if(all.begin() + static_cast<int>(c->Id) + 1, all.end(),
                                           [](const TControl* n) { return n->TabOrder >= 0; });
            if (next != all.end()) gtk_label_set_mnemonic_widget(GTK_LABEL(Inner(c->Id)), Outer((*next)->Id));
        }
    }
    SetFocusChain(model);
}

// The chain holds every focusable control in ascending TabOrder; equal orders keep their order in
// All().
void TGtkSettingsWindow::SetFocusChain(const TSettingsControls& model) {
    std::vector<const TControl*> tabbed;
    for (const TControl* c : model.All())
        if (c->TabOrder >= 0) tabbed.push_back(c);
    std::stable_sort(tabbed.begin(), tabbed.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
    GList* chain = nullptr;
    for (const TControl* c : tabbed) chain = g_list_append(chain, Outer(c->Id));
    // gtk_container_set_focus_chain is deprecated in GTK 3, and the macros only silence that
    // warning.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(Fixed_), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    // A control with a negative TabOrder cannot take focus at all, so neither Tab nor a click
    // moves focus to it.
    for (const TControl* c : model.All())
        if (c->TabOrder < 0 && c->Kind != TControlKind::Label) gtk_widget_set_can_focus(Outer(c->Id), FALSE);
}

// Only labels and the three button kinds have text; other kinds are left as they are.
void TGtkSettingsWindow::SetLabelText(const TControl& c) {
    GtkWidget* w = Inner(c.Id);
    if (c.Kind == TControlKind::Label) {
        // The labels on the strip take no mnemonic (a web address may hold '&').
        const std::string text = c.Glow ? Utf8(c.Caption) : GtkMnemonic(c.Caption);
        PangoAttrList* attrs = pango_attr_list_new();
        // A fresh list replaces any earlier one, so a dropped bold or underline goes away with it.
        if (c.Font == TFontKind::Bold) pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        if (c.Underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        gtk_label_set_attributes(GTK_LABEL(w), attrs);
        pango_attr_list_unref(attrs);
        if (c.Glow) gtk_label_set_text(GTK_LABEL(w), text.c_str());
        else gtk_label_set_text_with_mnemonic(GTK_LABEL(w), text.c_str());
        // An empty hint passes null, which removes any earlier tooltip. The temporary string lives
        // until the call has returned.
        gtk_widget_set_tooltip_text(Outer(c.Id), c.Hint.empty() ? nullptr : Utf8(c.Hint).c_str());
        return;
    }
    if (c.Kind == TControlKind::Button || c.Kind == TControlKind::CheckBox || c.Kind == TControlKind::RadioButton) {
        // use_underline makes GTK treat the underscore in the converted caption as the mnemonic.
        gtk_button_set_label(GTK_BUTTON(w), GtkMnemonic(c.Caption).c_str());
        gtk_button_set_use_underline(GTK_BUTTON(w), TRUE);
    }
}

// Sizes and places a control on the fixed layout in design pixels converted by LayoutPixels.
void TGtkSettingsWindow::Place(const TControl& c) {
    if (c.Glow) return;  // the strip lays it out
    GtkWidget* w = Outer(c.Id);
    if (c.AutoSize) {
        // The label takes the size of its text.
        gtk_widget_set_size_request(w, -1, -1);
    } else {
        // Never smaller than the design; GTK gives a control that needs more room its natural size.
        gtk_widget_set_size_request(w, LayoutPixels(c.Width), LayoutPixels(c.Height));
    }
    // Moving a child that is already placed only changes its position on the layout.
    gtk_fixed_move(GTK_FIXED(Fixed_), w, LayoutPixels(c.Left), LayoutPixels(c.Top));
}

// Fills the combo's list anew from the model's items; the caller then sets the active row.
void TGtkSettingsWindow::FillCombo(const TControl& c) {
    GtkWidget* w = Inner(c.Id);
    if (c.ItemHeight != 0) {
        gtk_list_store_clear(Previews_);
        // Inserts one empty row per item; RenderPreviews fills in the pictures.
        for (std::size_t i = 0; i < c.Items.size(); ++i) gtk_list_store_insert_with_values(Previews_, nullptr, -1, -1);
        // The scale and theme may be unchanged, so the reset is what stops RenderPreviews from
        // skipping the new rows.
        PreviewScale_ = 0;  // drawn anew
        RenderPreviews();
        return;
    }
    gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
    for (const std::u16string& item : c.Items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), Utf8(item).c_str());
}

// Draws one surface per row of the icon-set list from the host's pictures. It is called when the
// list is filled, when the style changes and when the scale factor changes. It does nothing while
// the list is absent or while both the scale and the theme's lightness match the last drawing.
void TGtkSettingsWindow::RenderPreviews() {
    if (Previews_ == nullptr) return;
    const int scale = Scale();
    const bool light = LightTheme();
    if (scale == PreviewScale_ && light == PreviewLight_) return;
    PreviewScale_ = scale;
    PreviewLight_ = light;
    // Sizes are in device pixels. At scale 2 the surface is twice the row's width and twice
    // kIconsItemHeight high, and the device scale makes GTK draw it at the logical size.
    const int width = kPreviewRowWidth * scale;
    const int height = design::kIconsItemHeight * scale;
    GtkTreeIter it;
    int index = 0;
    for (gboolean more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(Previews_), &it); more != FALSE;
         more = gtk_tree_model_iter_next(GTK_TREE_MODEL(Previews_), &it), ++index) {
        // Drawn on device pixels: the surface's device scale tells GTK to draw it 1:1 on the screen.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(surface, scale, scale);
        // Flushing before writing to the data directly, and marking the surface dirty afterwards,
        // is the order cairo requires for such writes.
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Each picture is Size by Size straight-alpha pixels, row by row, placed at (X, Y). A
        // picture whose pixel count does not match is skipped whole.
        for (const TPreviewPicture& p : Host_.IconSetPreview(index, width, height, static_cast<int>(Dpi()))) {
            if (p.Size <= 0 || p.Pixels.size() != static_cast<std::size_t>(p.Size) * static_cast<std::size_t>(p.Size))
                continue;
            for (int y = 0; y < p.Size; ++y) {
                const int dy = p.Y + y;
                // Pixels outside the surface are clipped one by one, so a picture may hang over
                // any edge.
                if (dy < 0 || dy >= height) continue;
                auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(dy) * stride);
                for (int x = 0; x < p.Size; ++x) {
                    const int dx = p.X + x;
                    if (dx < 0 || dx >= width) continue;
                    // Pixels are written over, not blended: where pictures overlap, the later one
                    // wins, and uncovered pixels keep the new surface's transparent zero.
                    row[dx] = Premultiplied(p.Pixels[static_cast<std::size_t>(y * p.Size + x)]);
                }
            }
        }
        cairo_surface_mark_dirty(surface);
        // The list store keeps a reference of its own, so ours is dropped right after.
        gtk_list_store_set(Previews_, &it, 0, surface, -1);
        cairo_surface_destroy(surface);
    }
}

// Applies one control's model to its widgets. With no earlier copy (was is null) everything is
// applied; otherwise only text, items and geometry that differ from the copy are. Enabled and
// Visible are set on every call.
void TGtkSettingsWindow::Mirror(const TControl& c, const TControl* was) {
    GtkWidget* outer = Outer(c.Id);
    GtkWidget* inner = Inner(c.Id);
    const bool captionChanged = was == nullptr || c.Caption != was->Caption;
    if (captionChanged || c.Underline != was->Underline || c.Hint != was->Hint) SetLabelText(c);
    if (c.Kind == TControlKind::ComboBox) {
        if (was == nullptr || c.Items != was->Items) FillCombo(c);
        // Only a different index is set, so no needless "changed" is raised. An index of -1 leaves
        // no row active.
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(inner)) != c.ItemIndex)
            gtk_combo_box_set_active(GTK_COMBO_BOX(inner), c.ItemIndex);
    }
    // Check marks by the widget's own state: a click toggles it before the model answers. A radio
    // button is deselected by selecting another of its group.
    if (c.Kind == TControlKind::CheckBox || (c.Kind == TControlKind::RadioButton && c.Checked)) {
        // Compares with the widget's own state, not with the earlier model, so that a click's
        // toggle is undone when the model did not follow it.
        if ((gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inner)) != FALSE) != c.Checked)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(inner), c.Checked ? TRUE : FALSE);
    }
    // An auto-sized control is placed again when its caption changes, so it takes the new text's
    // size.
    if (was == nullptr || c.Left != was->Left || c.Top != was->Top || c.Width != was->Width ||
        c.Height != was->Height || (c.AutoSize && captionChanged))
        Place(c);
    gtk_widget_set_sensitive(outer, c.Enabled ? TRUE : FALSE);
    gtk_widget_set_visible(outer, c.Visible ? TRUE : FALSE);
}

// Every widget change made here runs with Mirroring_ raised, so their signals do not reach the
// host. The copy is stored last, so each Mirror compares with the model that was applied before.
void TGtkSettingsWindow::ControlsChanged(const TSettingsControls& controls) {
    ++Mirroring_;
    Guarded([&] {
        if (!Model_) CreateControls(controls);
        for (const TControl* c : controls.All()) Mirror(*c, Model_ ? &(*Model_)[c->Id] : nullptr);
        Model_ = controls;
    });
    --Mirroring_;
}

// Searches both arrays, so a link's event box and its label map to the same id. Null and unknown
// widgets give no id.
std::optional<TControlId> TGtkSettingsWindow::IdOf(GtkWidget* widget) const {
    for (std::size_t i = 0; i < Outer_.size(); ++i)
        if (widget != nullptr && (Outer_[i] == widget || Inner_[i] == widget)) return static_cast<TControlId>(i);
    return std::nullopt;
}

// Passes a user's click on a button, check box or radio button to the host.
void TGtkSettingsWindow::OnClicked(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    if (self->Mirroring_ != 0) return;
    const std::optional<TControlId> id = self->IdOf(widget);
    if (!id) return;
    // A radio button that another one's selection deselects was not clicked.
    if (GTK_IS_RADIO_BUTTON(widget) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) == FALSE) return;
    Guarded([&] {
        self->Host_.ControlClicked(*id);
        // The model may keep the marks as they were (a selected radio button clicked again).
        if (self->Model_) {
            ++self->Mirroring_;
            // Mirroring the stored model against itself leaves text and geometry alone and only
            // sets the marks, the combo rows and the states back to the model. If the host
            // replaced the model during the click, the new one is used.
            for (const TControl* c : self->Model_->All()) self->Mirror(*c, c);
            --self->Mirroring_;
        }
    });
}

void TGtkSettingsWindow::OnComboChanged(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    if (self->Mirroring_ != 0) return;
    const std::optional<TControlId> id = self->IdOf(widget);
    if (!id) return;
    // The index is -1 when no row is active.
    Guarded([&] { self->Host_.ComboSelect(*id, gtk_combo_box_get_active(GTK_COMBO_BOX(widget))); });
}

gboolean TGtkSettingsWindow::OnLinkCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    // Crossings into and out of the label inside the box are not the pointer's coming or going.
    if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    const std::optional<TControlId> id = self->IdOf(widget);
    // Enter reports hovering and leave reports its end; the host decides what changes, such as the
    // underline.
    if (id) Guarded([&] { self->Host_.LabelHover(*id, event->type == GDK_ENTER_NOTIFY); });
    return FALSE;
}

// Only a single primary press counts as a click; double-click presses and other buttons go on to
// GTK.
gboolean TGtkSettingsWindow::OnLinkPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
    const std::optional<TControlId> id = self->IdOf(widget);
    if (id) Guarded([&] { self->Host_.ControlClicked(*id); });
    // A primary press is consumed even when the widget has no id.
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Keys: Escape is Cancel, Enter the default button, unless a push button has the focus (Enter and
// Space press that one).

void TGtkSettingsWindow::PressIfUsable(TControlId id) {
    if (!Model_) return;
    const TControl& c = (*Model_)[id];
    if (c.Visible && c.Enabled) Host_.ControlClicked(id);
}

bool TGtkSettingsWindow::KeyPressed(const GdkEventKey& key) {
    // Keys with Ctrl or Alt go on to GTK, so menu accelerators and mnemonics keep working.
    if ((key.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0 || !Model_) return false;
    if (key.keyval == GDK_KEY_Escape) {
        PressIfUsable(TControlId::BtnCancel);
        // Escape is consumed even when Cancel cannot be pressed.
        return true;
    }
    if (key.keyval == GDK_KEY_Return || key.keyval == GDK_KEY_KP_Enter || key.keyval == GDK_KEY_ISO_Enter) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(Window_));
        // A focused push button keeps Enter for itself, while a focused check box or radio button
        // does not stop the default button. With no default control, Enter goes on to GTK.
        if (focus != nullptr && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return false;
        for (const TControl* c : Model_->All())
            if (c->Default) {
                PressIfUsable(c->Id);
                return true;
            }
    }
    return false;
}

gboolean TGtkSettingsWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    bool handled = false;
    Guarded([&] { handled = self->KeyPressed(*event); });
    // TRUE stops GTK's own handling of a key this window used.
    return handled ? TRUE : FALSE;
}

gboolean TGtkSettingsWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    Guarded([&] { self->Host_.CloseClicked(); });
    // Returning TRUE keeps GTK from destroying the window; only the host decides what closing
    // means.
    return TRUE;  // the window stays; the program hides it
}

gboolean TGtkSettingsWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    // Returning FALSE lets other handlers see the event too.
    static_cast<TGtkSettingsWindow*>(data)->Minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

void TGtkSettingsWindow::OnStyleOrScale(GtkWidget*, gpointer data) {
    // Raised by theme changes too. RenderPreviews itself skips the drawing when neither scale nor
    // lightness changed.
    Guarded([&] { static_cast<TGtkSettingsWindow*>(data)->RenderPreviews(); });
}

// Adapts the notify signal's arguments to the shared handler.
void TGtkSettingsWindow::OnScaleNotify(GObject*, GParamSpec*, gpointer data) { OnStyleOrScale(nullptr, data); }

bool TGtkSettingsWindow::LightTheme() const {
    // A light theme writes dark text.
    GdkRGBA text{};
    gtk_style_context_get_color(gtk_widget_get_style_context(Window_), GTK_STATE_FLAG_NORMAL, &text);
    // Weighs the text colour's channels into a luma: black text gives 0 and counts as a light
    // theme, white text gives 1.0 and a dark one.
    return 0.299 * text.red + 0.587 * text.green + 0.114 * text.blue < 0.5;
}

// ---------------------------------------------------------------------------------------------
// The menu bar

void TGtkSettingsWindow::BuildMenu(GtkWidget* shell, const TMenuItem& parent) {
    for (const auto& owned : parent.Items) {
        const TMenuItem& item = *owned;
        GtkWidget* w = nullptr;
        if (item.IsSeparator()) {
            w = gtk_separator_menu_item_new();
        } else if (!item.Items.empty() || &parent == Menu_) {
            w = gtk_menu_item_new_with_mnemonic(GtkMnemonic(item.Caption).c_str());
            GtkWidget* sub = gtk_menu_new();
            BuildMenu(sub, item);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
        } else if (item.Command == 0 && !item.Key.empty()) {
            // One choice among its siblings (a language): a radio mark.
            w = gtk_check_menu_item_new_with_mnemonic(GtkMnemonic(item.Caption).c_str());
            gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(w), TRUE);
        } else if (item.Command != kCmdExit && (item.Checked || item.Command != 0)) {
            // An option: a check mark.
            w = gtk_check_menu_item_new_with_mnemonic(GtkMnemonic(item.Caption).c_str());
        } else {
            w = gtk_menu_item_new_with_mnemonic(GtkMnemonic(item.Caption).c_str());
        }
        gtk_widget_set_name(w, Utf8(item.Name).c_str());
        // Records each item for UpdateMenu, OnMenuActivate and the destructor.
        MenuWidgets_.push_back({&item, w});
        // Submenu titles are connected too; OnMenuActivate skips them.
        if (!item.IsSeparator()) g_signal_connect(w, "activate", G_CALLBACK(OnMenuActivate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
    }
}

void TGtkSettingsWindow::BuildMenuBar() {
    // Handlers are disconnected before the widgets are destroyed, so destruction calls nothing
    // here.
    for (const TMenuWidget& m : MenuWidgets_) g_signal_handlers_disconnect_by_data(m.Widget, this);
    MenuWidgets_.clear();
    GList* children = gtk_container_get_children(GTK_CONTAINER(MenuBar_));
    // Destroying the bar's items also destroys their submenus.
    for (GList* i = children; i != nullptr; i = i->next) gtk_widget_destroy(GTK_WIDGET(i->data));
    g_list_free(children);
    if (Menu_ != nullptr) BuildMenu(MenuBar_, *Menu_);
    gtk_widget_show_all(MenuBar_);
    // The new widgets get their captions, sensitivity and marks from the model.
    UpdateMenu();
}

// Sets every recorded widget from its item. Any "activate" that setting a check mark raises is
// ignored, because Mirroring_ is raised.
void TGtkSettingsWindow::UpdateMenu() {
    ++Mirroring_;
    for (const TMenuWidget& m : MenuWidgets_) {
        if (m.Item->IsSeparator()) continue;
        const std::string caption = GtkMnemonic(m.Item->Caption);
        // The label is set only when it differs.
        if (caption != gtk_menu_item_get_label(GTK_MENU_ITEM(m.Widget)))
            gtk_menu_item_set_label(GTK_MENU_ITEM(m.Widget), caption.c_str());
        gtk_menu_item_set_use_underline(GTK_MENU_ITEM(m.Widget), TRUE);
        gtk_widget_set_sensitive(m.Widget, m.Item->Enabled ? TRUE : FALSE);
        if (GTK_IS_CHECK_MENU_ITEM(m.Widget))
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m.Widget), m.Item->Checked ? TRUE : FALSE);
    }
    --Mirroring_;
}

// Flattens the new tree and compares it, item by item, with the recorded widgets. With the same
// root, the same count and the same item at each place, only UpdateMenu runs; otherwise the bar is
// rebuilt, or the rebuild is postponed during a click.
void TGtkSettingsWindow::MenuChanged(const TMenuItem& mainMenu) {
    // The same items in the same places: only captions, marks and states change. Otherwise the bar
    // is made anew, after a click that is still under way (its item's widget is in use).
    std::vector<const TMenuItem*> now;
    // The lambda passes itself along, since a lambda cannot name itself to recurse.
    const auto collect = [&now](const TMenuItem& parent, auto& self) -> void {
        for (const auto& item : parent.Items) {
            now.push_back(item.get());
            self(*item, self);
        }
    };
    collect(mainMenu, collect);
    bool same = &mainMenu == Menu_ && now.size() == MenuWidgets_.size();
    for (std::size_t i = 0; same && i < now.size(); ++i) same = now[i] == MenuWidgets_[i].Item;
    // Updated before any path is taken, so a postponed rebuild builds from the newest tree.
    Menu_ = &mainMenu;
    if (same) {
        UpdateMenu();
        return;
    }
    if (!InMenuClick_) {
        BuildMenuBar();
        return;
    }
    MenuRebuildDue_ = true;
}

// Forwards a click on a menu item to the host, then either rebuilds the bar if MenuChanged asked
// for it during the click, or resets the marks.
void TGtkSettingsWindow::OnMenuActivate(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<TGtkSettingsWindow*>(data);
    if (self->Mirroring_ != 0) return;
    const auto found = std::find_if(self->MenuWidgets_.begin(), self->MenuWidgets_.end(),
                                    [widget](const TMenuWidget& m) { return m.Widget == widget; });
    // A title of a submenu only opens it.
    if (found == self->MenuWidgets_.end() || !found->Item->Items.empty() ||
        gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)) != nullptr)
        return;
    // The host takes a non-const item, while the recorded pointers are const.
    TMenuItem& item = const_cast<TMenuItem&>(*found->Item);
    // The flag is cleared after the host returns even if it threw, because Guarded keeps the
    // exception inside.
    self->InMenuClick_ = true;
    Guarded([&] { self->Host_.MenuItemClicked(item); });
    self->InMenuClick_ = false;
    Guarded([&] {
        if (self->MenuRebuildDue_) {
            self->MenuRebuildDue_ = false;
            self->BuildMenuBar();
        } else {
            self->UpdateMenu();  // the click toggled the widget's mark; the model's holds
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Place, show, hide

TRect TGtkSettingsWindow::BoundsRect() const {
    // Returns left, top, right and bottom in device pixels. At scale 2, position (100, 50) and
    // size (400, 300) give {200, 100, 1000, 700}.
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(Window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(Window_), &w, &h);
    const int s = Scale();
    return {x * s, y * s, (x + w) * s, (y + h) * s};
}

// Takes device pixels and divides them by the scale, truncating: left 201 at scale 2 moves the
// window to 100.
void TGtkSettingsWindow::SetBounds(int left, int top, int, int) {
    // The size is the window's own (its controls' natural sizes); the place is the program's. On
    // X11 the window goes there; on Wayland the compositor places windows and this asks nothing.
    const int s = Scale();
    gtk_window_move(GTK_WINDOW(Window_), left / s, top / s);
    BoundsGiven_ = true;
}

// Centres the window's natural size on the pointer's monitor in logical coordinates. On a monitor
// at x 0 that is 1920 wide, a window 520 wide goes to x 700.
void TGtkSettingsWindow::CenterOnPointerMonitor() {
    // On X11 the pointer's monitor is known and the window goes to its middle; on Wayland neither
    // is told to a client, and the compositor places the window.
    GdkDisplay* display = gtk_widget_get_display(Window_);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    // Without a pointer device or a monitor under it, the window stays where GTK puts it.
    if (pointer == nullptr) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (monitor == nullptr) return;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    GtkRequisition size{};
    gtk_widget_get_preferred_size(Window_, nullptr, &size);
    gtk_window_move(GTK_WINDOW(Window_), area.x + (area.width - size.width) / 2,
                    area.y + (area.height - size.height) / 2);
}

void TGtkSettingsWindow::Show() {
    // Centres the window only when it is hidden and has no place from SetBounds since the last
    // Hide; a visible window is only raised.
    if (!gtk_widget_get_visible(Window_) && !BoundsGiven_) CenterOnPointerMonitor();
    gtk_window_present(GTK_WINDOW(Window_));
}

void TGtkSettingsWindow::Hide() {
    gtk_widget_hide(Window_);
    // The next Show centres the window again unless SetBounds comes first.
    BoundsGiven_ = false;
}

// Shows a box with one OK button and returns at once; the answer is not passed back. Unknown kinds
// get no icon (GTK_MESSAGE_OTHER).
void TGtkSettingsWindow::ShowMessage(const std::u16string& caption, const std::u16string& text, int kind) {
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (kind) {
    case kMessageInformation: type = GTK_MESSAGE_INFO; break;
    case kMessageWarning: type = GTK_MESSAGE_WARNING; break;
    case kMessageError: type = GTK_MESSAGE_ERROR; break;
    default: break;
    }
    // The text as plain text (never markup, never a format), the caption as the box's title, as a
    // message box has them. Modal over the settings window only: the program's loop goes on.
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(Window_), GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                            GTK_BUTTONS_OK, "%s", Utf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), Utf8(caption).c_str());
    gtk_window_set_modal(GTK_WINDOW(box), TRUE);
    gtk_widget_set_name(box, "MessageBox");
    // Any response, including closing the box, destroys it.
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

}  // namespace

// Callers see only the interface; the class stays inside this file.
std::unique_ptr<ISettingsWindow> MakeGtkSettingsWindow(ISettingsWindowHost& host) {
    return std::make_unique<TGtkSettingsWindow>(host);
}

}  // namespace pv::linuxwindow
