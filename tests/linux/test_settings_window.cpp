// The GTK settings window against a model of fake data on a real (virtual) display: the widgets
// mirror the controls and the menu bar, and the user's actions reach the host as the settings
// form's calls.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_form.h"
#include "platform/utf.h"
#include "linuxwindow/gtk_settings_window.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status

// Fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace pv::linuxwindow {
namespace {

// What the window reported, one line per call.
class TRecordingHost : public ISettingsWindowHost {
public:
    // One line per call the window makes, in the order made; each test clears it before an action
    // and then compares the whole list, so an extra or missing call fails.
    std::vector<std::string> Calls;
    // The dpi of each preview request; the scale test clears it, rebuilds the window and expects
    // the last request at 96 times the scale.
    std::vector<int> PreviewDpis;
    // Run after a control's click is recorded (a test's stand-in for the form's answer).
    std::function<void(TControlId)> OnClick;

    // The click is recorded before `OnClick` runs, so a handler that changes the model and mirrors
    // it back still leaves the click first in `Calls`.
    void ControlClicked(TControlId id) override {
        Calls.push_back("click " + std::to_string(static_cast<int>(id)));
        if (OnClick) OnClick(id);
    }
    void ComboSelect(TControlId id, int index) override {
        Calls.push_back("select " + std::to_string(static_cast<int>(id)) + " " + std::to_string(index));
    }
    void LabelHover(TControlId id, bool inside) override {
        Calls.push_back("hover " + std::to_string(static_cast<int>(id)) + (inside ? " in" : " out"));
    }
    // Each UTF-16 unit of the name is narrowed to one char, so the names the tests expect are
    // plain ASCII; the item's own handler then runs, which is how the menu handlers of `BuildMenu`
    // change the model during a click.
    void MenuItemClicked(TMenuItem& item) override {
        Calls.push_back("menu " + std::string(item.Name.begin(), item.Name.end()));
        if (item.OnClick) item.OnClick(item);
    }
    void CloseClicked() override { Calls.push_back("close"); }
    // Set `index` draws one opaque picture of colour 0xFF0000nn (nn = index + 1) at the first cell.
    std::vector<TPreviewPicture> IconSetPreview(int index, int, int, int dpi) override {
        // Recorded before drawing, so a window that asks for previews at creation leaves its dpi
        // here even if no row is shown.
        PreviewDpis.push_back(dpi);
        // Cell, left and top all scale with the dpi; the scale test expects the first coloured
        // pixel at `kPreviewLeft` times the scale, in device pixels.
        const int size = ScaleByDpi(design::kPreviewCell, dpi);
        TPreviewPicture p{ScaleByDpi(design::kPreviewLeft, dpi), ScaleByDpi(design::kPreviewTop, dpi), size, {}};
        // Alpha 0xFF makes the picture opaque; the low byte is index + 1, so row 0 draws
        // 0xFF000001 and row 2 draws 0xFF000003, and a pixel outside the picture stays 0.
        p.Pixels.assign(static_cast<std::size_t>(size * size), 0xFF000000u | static_cast<std::uint32_t>(index + 1));
        return {p};
    }
};

// The same text `ControlClicked` records, so an expected click compares equal to a recorded one.
std::string Click(TControlId id) { return "click " + std::to_string(static_cast<int>(id)); }

// Handles only the events already pending and returns once the queue is empty, so timeouts that
// are not yet due do not run here.
void Pump() {
    while (gtk_events_pending() != FALSE) gtk_main_iteration_do(FALSE);
}

// Runs the main loop for a while: a button pressed with a key is released by a timeout.
void PumpFor(int milliseconds) {
    // Microseconds: 400 ms gives an end 400000 µs after now.
    const gint64 end = g_get_monotonic_time() + milliseconds * G_GINT64_CONSTANT(1000);
    while (g_get_monotonic_time() < end) {
        Pump();
        // Sleeps 10 ms between drains so timers come due without a busy loop.
        g_usleep(10000);
    }
}

// Depth first, the widget itself before its children; the first match wins, and null comes back
// when nothing under `root` has the name.
GtkWidget* FindByName(GtkWidget* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    if (name == gtk_widget_get_name(root)) return root;
    GtkWidget* found = nullptr;
    // A menu item's submenu is not one of its container children, so it is searched first,
    // separately; without this no menu entry below the bar would be found.
    if (GTK_IS_MENU_ITEM(root)) found = FindByName(gtk_menu_item_get_submenu(GTK_MENU_ITEM(root)), name);
    if (found == nullptr && GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* i = children; i != nullptr && found == nullptr; i = i->next)
            found = FindByName(GTK_WIDGET(i->data), name);
        // Frees only the list that `gtk_container_get_children` made, not the widgets.
        g_list_free(children);
    }
    return found;
}

// A model like the form's after its texts: the "all interfaces" entry selected.
TSettingsControls FakeControls() {
    // "All interfaces" is selected, so the tray-icon check box is hidden and the two radio buttons
    // are shown; the ampersands are the mnemonics the tests expect as underscores.
    TSettingsControls c;
    c.LabelIntf.Caption = u"&Interface:";
    c.ComboBoxIntf.Items = {u"All interfaces", u"eth_0 (wired)"};
    c.ComboBoxIntf.ItemIndex = 0;
    c.CheckBoxShowIcon.Caption = u"Show a tray icon";
    c.CheckBoxShowIcon.Visible = false;
    c.RadioBtnAlways.Caption = u"Show &always";
    c.RadioBtnAlways.Checked = true;
    c.RadioBtnOnly.Caption = u"Only when no other icon";
    c.CheckBoxShowInet.Caption = u"Show &internet";
    c.CheckBoxShowInet.Checked = true;
    c.LabelIcons.Caption = u"Icon set:";
    // Three nameless entries: the rows show only the host's previews, coloured by index 1 to 3.
    c.ComboBoxIconSet.Items.assign(3, u"");
    c.ComboBoxIconSet.ItemIndex = 1;
    c.BtnOk.Caption = u"&OK";
    c.BtnCancel.Caption = u"&Cancel";
    c.BtnApply.Caption = u"&Apply";
    c.LabelVersion.Caption = u"Version 1.4";
    c.LabelWeb.Caption = u"www.example.com";
    c.LabelWeb.Hint = u"Made by us";
    return c;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    // Runs once for the suite; without a display `gtk_init_check` fails and every test skips in
    // `SetUp`.
    static void SetUpTestSuite() { Display_ = gtk_init_check(nullptr, nullptr) != FALSE; }

    // Controls, then menu, then caption, then show; the pump lets the window be realized before it
    // is looked up by name.
    void SetUp() override {
        if (!Display_) GTEST_SKIP() << "no display for GTK";
        Window_ = MakeGtkSettingsWindow(Host_);
        Model_ = FakeControls();
        Window_->ControlsChanged(Model_);
        BuildMenu();
        Window_->MenuChanged(Menu_);
        Window_->SetCaption(u"Settings");
        Window_->Show();
        Pump();
        // The toplevel named "SettingsWindow"; the tests search every widget below it.
        Top_ = Toplevel();
        ASSERT_NE(Top_, nullptr);
    }
    void TearDown() override {
        // Destroying the window first, then pumping, lets its pending events run before the next
        // test builds a new one.
        Window_.reset();
        Pump();
    }

    // The window of that widget name among the top-level ones; null when none is.
    static GtkWidget* ToplevelNamed(const std::string& name) {
        GList* all = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        // The whole list is walked, so when several toplevels share the name the last one listed
        // is returned.
        for (GList* i = all; i != nullptr; i = i->next)
            if (gtk_widget_get_name(GTK_WIDGET(i->data)) == name) found = GTK_WIDGET(i->data);
        g_list_free(all);
        return found;
    }
    static GtkWidget* Toplevel() { return ToplevelNamed("SettingsWindow"); }
    // A missing widget fails the test with its name yet still returns null to the caller.
    GtkWidget* Widget(const char* name) const {
        GtkWidget* w = FindByName(Top_, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Check boxes and radio buttons alike are toggle buttons here.
    bool Active(const char* name) const { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(name))) != FALSE; }
    // Sends the whole model again; the window must apply it without reporting the changes back to
    // the host.
    void Mirror() { Window_->ControlsChanged(Model_); }

    // Three kinds of handler: one that flips its item's mark, ones that keep it, and language
    // items that move the mark and rename their menu while their own click runs.
    void BuildMenu() {
        Menu_.Name = u"MainMenu";
        TMenuItem* opts = Menu_.Add(u"MenuItemOpts", u"&Options");
        TMenuItem* startup = opts->Add(u"MenuItemStartup", u"Start at &logon");
        startup->Command = kCmdStartup;
        startup->Checked = true;
        startup->OnClick = [](TMenuItem& item) { item.Checked = !item.Checked; };
        // A literal underscore with no ampersand: the window has to double it, giving
        // "Show__rates".
        TMenuItem* rates = opts->Add(u"MenuItemShowRates", u"Show_rates");
        rates->Command = kCmdShowRates;
        // The window's own toggle on activation must be undone, because the model's mark,
        // unchecked here, is what shows.
        rates->OnClick = [](TMenuItem&) {};  // the model keeps its mark
        opts->Add(u"MenuItemExitSeparator", u"-");
        TMenuItem* exit = opts->Add(u"MenuItemExit", u"E&xit");
        exit->Command = kCmdExit;
        exit->OnClick = [](TMenuItem&) {};
        TMenuItem* lang = Menu_.Add(u"MenuItemLang", u"&Language");
        for (const char16_t* name : {u"English", u"Deutsch"}) {
            TMenuItem* item = lang->Add(std::u16string(u"Lang") + name, name);
            item->Key = name;
            item->Checked = std::u16string(name) == u"English";
            // Marks only the clicked language, renames the parent menu and sends the menu to the
            // window again before the activation of the clicked item has returned.
            item->OnClick = [this, lang](TMenuItem& clicked) {
                for (auto& l : lang->Items) l->Checked = l.get() == &clicked;
                lang->Caption = u"&Sprache";
                Window_->MenuChanged(Menu_);
            };
        }
    }

    // A synthetic key press on the toplevel's window; the window is referenced because
    // `gdk_event_free` releases the reference the event holds.
    void SendKey(guint keyval) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(Top_)));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        // GTK's key bindings go by the key's code.
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        // The first keycode the keymap gives for the keyval; if there is none, the event keeps no
        // hardware keycode.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                              &count) != FALSE &&
            count > 0)
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        // `g_free` also accepts the null left when the keymap has no entry.
        g_free(keys);
        // The event is given the seat's keyboard as its device.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
        // 400 ms, longer than the timeout that releases a button pressed with a key, so its click
        // is already recorded when the test checks.
        PumpFor(400);
    }

    static bool Display_;
    TRecordingHost Host_;
    std::unique_ptr<ISettingsWindow> Window_;
    TSettingsControls Model_;
    TMenuItem Menu_;
    GtkWidget* Top_ = nullptr;
};
// False until `SetUpTestSuite` finds a display.
bool SettingsWindowTest::Display_ = false;

TEST_F(SettingsWindowTest, WidgetsMirrorTheModel) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Top_)), "Settings");
    struct TLabelCase {
        const char* Widget;
        const char* Label;
    };
    // GTK's mnemonics, with a literal underscore doubled.
    for (const TLabelCase& c : std::initializer_list<TLabelCase>{{"BtnOk", "_OK"},
                                                                 {"BtnCancel", "_Cancel"},
                                                                 {"RadioBtnAlways", "Show _always"},
                                                                 {"CheckBoxShowInet", "Show _internet"}})
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget(c.Widget))), c.Label) << c.Widget;
    // The mnemonic marker is gone from the shown text: "&Interface:" becomes "Interface:".
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget("LabelIntf"))), "Interface:");
    // The label's mnemonic moves the focus to the interface list.
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(Widget("LabelIntf"))), Widget("ComboBoxIntf"));
    // The link's text is a label named "LabelWeb.Text" inside the "LabelWeb" widget; the hint is
    // the outer widget's tooltip.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget("LabelWeb.Text"))), "www.example.com");
    gchar* tip = gtk_widget_get_tooltip_text(Widget("LabelWeb"));
    EXPECT_STREQ(tip, "Made by us");
    // The tooltip text is a copy the caller frees.
    g_free(tip);

    struct TStateCase {
        const char* Widget;
        bool Visible;
        bool Sensitive;
    };
    // Visibility and sensitivity are separate: the hidden check box stays sensitive, and Apply is
    // shown but insensitive.
    for (const TStateCase& c : std::initializer_list<TStateCase>{{"CheckBoxShowIcon", false, true},
                                                                 {"RadioBtnAlways", true, true},
                                                                 {"BtnApply", true, false},
                                                                 {"BtnOk", true, true}}) {
        EXPECT_EQ(gtk_widget_get_visible(Widget(c.Widget)) != FALSE, c.Visible) << c.Widget;
        EXPECT_EQ(gtk_widget_get_sensitive(Widget(c.Widget)) != FALSE, c.Sensitive) << c.Widget;
    }
    EXPECT_TRUE(Active("RadioBtnAlways"));
    EXPECT_FALSE(Active("RadioBtnOnly"));
    EXPECT_TRUE(Active("CheckBoxShowInet"));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Widget("ComboBoxIntf"))), 0);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Widget("ComboBoxIconSet"))), 1);
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(Widget("ComboBoxIntf"))), nullptr), 2);
    // OK is the window's default widget, which Enter presses in the key test.
    EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(Top_)), Widget("BtnOk"));
}

TEST_F(SettingsWindowTest, ModelChangesReachTheWidgetsWithoutReportingThemBack) {
    // Another interface: the check box replaces the radio buttons, Apply becomes possible, the
    // other radio button is the selected one, the lists change.
    Model_.ComboBoxIntf.ItemIndex = 1;
    Model_.CheckBoxShowIcon.Visible = true;
    Model_.CheckBoxShowIcon.Checked = true;
    Model_.RadioBtnAlways.Visible = false;
    Model_.RadioBtnAlways.Checked = false;
    Model_.RadioBtnOnly.Checked = true;
    Model_.CheckBoxShowInet.Checked = false;
    Model_.BtnApply.Enabled = true;
    // "O&K now" has to come out as "O_K now", the mnemonic moved with the caption.
    Model_.BtnOk.Caption = u"O&K now";
    Model_.ComboBoxIconSet.Items.assign(5, u"");
    Model_.ComboBoxIconSet.ItemIndex = 4;
    Mirror();
    Pump();
    EXPECT_TRUE(gtk_widget_get_visible(Widget("CheckBoxShowIcon")));
    EXPECT_FALSE(gtk_widget_get_visible(Widget("RadioBtnAlways")));
    EXPECT_TRUE(Active("CheckBoxShowIcon"));
    EXPECT_TRUE(Active("RadioBtnOnly"));
    EXPECT_FALSE(Active("RadioBtnAlways"));
    EXPECT_FALSE(Active("CheckBoxShowInet"));
    EXPECT_TRUE(gtk_widget_get_sensitive(Widget("BtnApply")));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget("BtnOk"))), "O_K now");
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Widget("ComboBoxIntf"))), 1);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Widget("ComboBoxIconSet"))), 4);
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(Widget("ComboBoxIconSet"))), nullptr), 5);
    // The front element is streamed only when the expectation fails, and then `Calls` is not
    // empty.
    EXPECT_TRUE(Host_.Calls.empty()) << Host_.Calls.front();
}

TEST_F(SettingsWindowTest, ClicksAndSelectionsReachTheHost) {
    struct TClickCase {
        const char* Widget;
        TControlId Id;
    };
    for (const TClickCase& c : std::initializer_list<TClickCase>{{"BtnOk", TControlId::BtnOk},
                                                                 {"BtnCancel", TControlId::BtnCancel},
                                                                 {"CheckBoxShowInet", TControlId::CheckBoxShowInet},
                                                                 {"RadioBtnOnly", TControlId::RadioBtnOnly}}) {
        Host_.Calls.clear();
        // Emits the button's "clicked" signal directly, with no pointer events, so exactly one
        // call is expected.
        gtk_button_clicked(GTK_BUTTON(Widget(c.Widget)));
        Pump();
        ASSERT_EQ(Host_.Calls.size(), 1U) << c.Widget;
        EXPECT_EQ(Host_.Calls[0], Click(c.Id));
    }
    // The host left the model as it was: the marks are the model's, not the click's.
    EXPECT_TRUE(Active("CheckBoxShowInet"));
    // The radio button just clicked is not left on: the host did not change the model, so the
    // window shows the model's marks again.
    EXPECT_TRUE(Active("RadioBtnAlways"));
    EXPECT_FALSE(Active("RadioBtnOnly"));

    Host_.Calls.clear();
    // Setting the active entry in code reports a selection to the host just as a user's choice
    // does.
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget("ComboBoxIntf")), 1);
    gtk_combo_box_set_active(GTK_COMBO_BOX(Widget("ComboBoxIconSet")), 2);
    // Ids and indices are printed as ints: "select 1 1" is the interface list at index 1, "select
    // 8 2" the icon set list at index 2.
    EXPECT_EQ(Host_.Calls, (std::vector<std::string>{"select 1 1", "select 8 2"}));

    Host_.Calls.clear();
    // Asks the window to close, as the title bar's close button would; the host gets "close" and
    // the window stays.
    gtk_window_close(GTK_WINDOW(Top_));
    Pump();
    EXPECT_EQ(Host_.Calls, std::vector<std::string>{"close"});
    EXPECT_EQ(Toplevel(), Top_) << "closing leaves the window to the program";
}

TEST_F(SettingsWindowTest, TheLinkReportsHoverAndClickAndShowsTheUnderline) {
    GtkWidget* link = Widget("LabelWeb");
    // Emits the crossing signals on the link directly; the window reference is taken because
    // `gdk_event_free` releases it.
    const auto cross = [link](GdkEventType type, GdkNotifyType detail) {
        GdkEvent* event = gdk_event_new(type);
        event->crossing.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(link)));
        event->crossing.detail = detail;
        gboolean handled = FALSE;
        g_signal_emit_by_name(link, type == GDK_ENTER_NOTIFY ? "enter-notify-event" : "leave-notify-event", event,
                              &handled);
        gdk_event_free(event);
    };
    cross(GDK_ENTER_NOTIFY, GDK_NOTIFY_ANCESTOR);
    // Leaving towards an inferior means the pointer went into the label inside the link, so no
    // "out" may be reported; two calls in all are expected.
    cross(GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR);  // into the label inside: still on the link
    cross(GDK_LEAVE_NOTIFY, GDK_NOTIFY_ANCESTOR);
    EXPECT_EQ(Host_.Calls, (std::vector<std::string>{"hover 13 in", "hover 13 out"}));

    Model_.LabelWeb.Underline = true;
    Mirror();
    // The underline is an attribute of the inner label; the iterator starts at the list's first
    // range, which has to carry it.
    PangoAttrList* attrs = gtk_label_get_attributes(GTK_LABEL(Widget("LabelWeb.Text")));
    ASSERT_NE(attrs, nullptr);
    PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
    EXPECT_NE(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE), nullptr);
    pango_attr_iterator_destroy(it);

    Host_.Calls.clear();
    // A primary-button press on the link is reported as the link's click.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(link)));
    press->button.button = GDK_BUTTON_PRIMARY;
    gboolean handled = FALSE;
    g_signal_emit_by_name(link, "button-press-event", press, &handled);
    gdk_event_free(press);
    EXPECT_EQ(Host_.Calls, std::vector<std::string>{Click(TControlId::LabelWeb)});
}

TEST_F(SettingsWindowTest, EscapeIsCancelAndEnterTheDefaultButton) {
    struct TKeyCase {
        const char* Focus;  // the widget with the focus
        guint Key;
        bool OkEnabled;
        std::vector<std::string> Calls;
    };
    const TKeyCase cases[] = {
        {"CheckBoxShowInet", GDK_KEY_Escape, true, {Click(TControlId::BtnCancel)}},
        {"CheckBoxShowInet", GDK_KEY_Return, true, {Click(TControlId::BtnOk)}},
        {"ComboBoxIntf", GDK_KEY_KP_Enter, true, {Click(TControlId::BtnOk)}},
        {"CheckBoxShowInet", GDK_KEY_Return, false, {}},  // a disabled default button is not pressed
        {"BtnCancel", GDK_KEY_Return, true, {Click(TControlId::BtnCancel)}},  // the focused button
    };
    for (const TKeyCase& c : cases) {
        // Each case mirrors OK's enabled state and moves the focus first, so the outcome depends
        // only on that case's focus and key.
        Model_.BtnOk.Enabled = c.OkEnabled;
        Mirror();
        gtk_widget_grab_focus(Widget(c.Focus));
        Host_.Calls.clear();
        SendKey(c.Key);
        EXPECT_EQ(Host_.Calls, c.Calls) << c.Focus << " " << c.Key;
    }
}

TEST_F(SettingsWindowTest, TabFollowsTheTabOrder) {
    GList* chain = nullptr;
    // The focus chain call is deprecated in GTK 3, so its warning is silenced around it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(gtk_widget_get_parent(Widget("BtnOk"))), &chain));
    G_GNUC_END_IGNORE_DEPRECATIONS
    std::vector<std::string> names;
    // The chain holds the hidden check box and the radio buttons alike, in the order of the
    // model's controls.
    for (GList* i = chain; i != nullptr; i = i->next) names.emplace_back(gtk_widget_get_name(GTK_WIDGET(i->data)));
    g_list_free(chain);
    EXPECT_EQ(names, (std::vector<std::string>{"ComboBoxIntf", "CheckBoxShowIcon", "RadioBtnAlways", "RadioBtnOnly",
                                               "CheckBoxShowInet", "ComboBoxIconSet", "BtnOk", "BtnCancel",
                                               "BtnApply"}));
}

TEST_F(SettingsWindowTest, TheMenuBarMirrorsTheModelAndRunsItsItems) {
    GtkWidget* bar = Widget("MainMenu");
    GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
    // Options and Language: the bar holds just the two top menus, with their items in submenus.
    ASSERT_EQ(g_list_length(tops), 2U);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(tops->data)), "_Options");
    g_list_free(tops);
    struct TItemCase {
        const char* Name;
        const char* Label;
        bool Check;  // shows a mark (a check or a radio button)
        bool Marked;
    };
    for (const TItemCase& c : std::initializer_list<TItemCase>{{"MenuItemStartup", "Start at _logon", true, true},
                                                               {"MenuItemShowRates", "Show__rates", true, false},
                                                               {"MenuItemExit", "E_xit", false, false},
                                                               {"LangEnglish", "English", true, true},
                                                               {"LangDeutsch", "Deutsch", true, false}}) {
        GtkWidget* w = Widget(c.Name);
        EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(w)), c.Label) << c.Name;
        // An assertion, so the check item cast below is reached only for items that are check
        // items.
        ASSERT_EQ(GTK_IS_CHECK_MENU_ITEM(w) != FALSE, c.Check) << c.Name;
        if (c.Check) EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) != FALSE, c.Marked) << c.Name;
    }
    // Language items are check items drawn as radio buttons.
    EXPECT_TRUE(gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(Widget("LangDeutsch"))));

    // An option whose handler flips its mark; one whose handler keeps it: the model's mark shows.
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("MenuItemStartup")));
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("MenuItemShowRates")));
    // Startup flips from checked to unchecked by its handler; Show rates stays unchecked even
    // though activation toggles a check item, because the window shows the model's mark.
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Widget("MenuItemStartup"))));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Widget("MenuItemShowRates"))));
    // A language: its handler renames the menu and moves the mark while its own item is activated.
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("LangDeutsch")));
    // The handler moved the mark and renamed the menu while the window was still handling this
    // item's activation.
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Widget("LangDeutsch"))));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(Widget("LangEnglish"))));
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(Widget("MenuItemLang"))), "_Sprache");
    EXPECT_EQ(Host_.Calls, (std::vector<std::string>{"menu MenuItemStartup", "menu MenuItemShowRates",
                                                     "menu LangDeutsch"}));

    // A new item, given while an item's click is under way, is there after the click.
    Widget("MenuItemExit");
    // English's handler is swapped for one that adds a new language item during its own click.
    TMenuItem* lang = Menu_.Find(u"MenuItemLang");
    Menu_.Find(u"LangEnglish")->OnClick = [this, lang](TMenuItem&) {
        TMenuItem* added = lang->Add(u"LangFrancais", u"Fran\u00e7ais");
        added->Key = u"Francais";
        Window_->MenuChanged(Menu_);
    };
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("LangEnglish")));
    // Found by searching from the toplevel through the bar and the submenus, so the added item is
    // really in the window's menu.
    GtkWidget* added = FindByName(Top_, "LangFrancais");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(added)), "Fran\u00e7ais");
}

// The preview's pixels at a pixel of the icon set list's row `row`.
std::uint32_t PreviewPixel(GtkWidget* combo, int row, int x, int y, int* width, double* scale) {
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    GtkTreeIter it;
    // A missing row gives 0, the same value as a transparent pixel.
    if (gtk_tree_model_iter_nth_child(model, &it, nullptr, row) == FALSE) return 0;
    cairo_surface_t* surface = nullptr;
    // Column 0 holds the row's preview surface; the reference taken here is dropped by
    // `cairo_surface_destroy` below.
    gtk_tree_model_get(model, &it, 0, &surface, -1);
    if (surface == nullptr) return 0;
    *width = cairo_image_surface_get_width(surface);
    double sy = 0;
    // Only the x scale is given back; the y scale is read and dropped.
    cairo_surface_get_device_scale(surface, scale, &sy);
    // Flushed so pending drawing is in the data before it is read directly.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const std::uint32_t pixel =
        *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    cairo_surface_destroy(surface);
    return pixel;
}

TEST_F(SettingsWindowTest, PreviewsAreDrawnOnDevicePixelsAtTheWindowsScale) {
    // Left margin on both sides, five steps and one more cell: six pictures in a row, in logical
    // pixels.
    const int rowWidth = 2 * design::kPreviewLeft + 5 * design::kPreviewStep + design::kPreviewCell;
    for (const int scale : {1, 2}) {
        // A window made at that scale (the scale GDK_SCALE would give).
        Window_.reset();
        Pump();
        // Forces the X11 display's window scale for windows made from now on.
        gdk_x11_display_set_window_scale(gdk_display_get_default(), scale);
        Host_.PreviewDpis.clear();
        Window_ = MakeGtkSettingsWindow(Host_);
        Window_->ControlsChanged(Model_);
        Window_->Show();
        Pump();
        GtkWidget* combo = FindByName(Toplevel(), "ComboBoxIconSet");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Window_->Dpi(), 96U * static_cast<unsigned>(scale));
        ASSERT_FALSE(Host_.PreviewDpis.empty());
        // At scale 2 the previews are asked for at 192 dpi.
        EXPECT_EQ(Host_.PreviewDpis.back(), 96 * scale);
        for (int row = 0; row < 3; ++row) {
            int width = 0;
            double deviceScale = 0;
            // Inside the first picture, and just left of it.
            const int left = design::kPreviewLeft * scale;
            const int top = design::kPreviewTop * scale;
            // Row 2 must show 0xFF000003 there, the colour the host gave index 2.
            EXPECT_EQ(PreviewPixel(combo, row, left, top, &width, &deviceScale), 0xFF000000u | (row + 1U)) << row;
            // One pixel left of the picture is outside it and stays 0.
            EXPECT_EQ(PreviewPixel(combo, row, left - 1, top, &width, &deviceScale), 0U) << row;
            EXPECT_EQ(width, rowWidth * scale);
            EXPECT_EQ(deviceScale, scale);
        }
    }
    // Back to scale 1 so the tests that follow see an unscaled display.
    gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);
}

TEST_F(SettingsWindowTest, ShownInTheMiddleOfThePointersMonitorUnlessThePlaceWasGiven) {
    GdkRectangle monitor{};
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_display_get_default(), gtk_widget_get_window(Top_)),
                             &monitor);
    // Waits 300 ms so the window manager has placed the window before its bounds are read.
    const auto settled = [this] {
        PumpFor(300);
        return Window_->BoundsRect();
    };
    const TRect centred = settled();
    // Within 2 pixels: the centre is integer halves, so odd sizes round.
    EXPECT_NEAR((centred.Left + centred.Right) / 2, monitor.x + monitor.width / 2, 2);
    EXPECT_NEAR((centred.Top + centred.Bottom) / 2, monitor.y + monitor.height / 2, 2);
    // Placed by the program while hidden: shown there.
    Window_->Hide();
    // Bounds given while hidden have to be used at the next show instead of centring.
    Window_->SetBounds(40, 30, centred.Width(), centred.Height());
    Window_->Show();
    const TRect placed = settled();
    EXPECT_EQ(placed.Left, 40);
    EXPECT_EQ(placed.Top, 30);
    // Hidden and shown again without a place: centred again.
    Window_->Hide();
    Window_->Show();
    // A show with no bounds given since the last hide centres again, at the same place as the
    // first.
    EXPECT_EQ(settled(), centred);
}

TEST_F(SettingsWindowTest, TheThemeDecidesLightOrDarkPictures) {
    // Adwaita is light; its dark variant, asked for as the desktop's preference, is not.
    EXPECT_TRUE(Window_->LightTheme());
    // The dark preference is set on the window and takes effect once pending events are handled.
    Window_->SetPreferDark(true);
    Pump();
    EXPECT_FALSE(Window_->LightTheme());
    Window_->SetPreferDark(false);
    Pump();
    EXPECT_TRUE(Window_->LightTheme());
}

}  // namespace
}  // namespace pv::linuxwindow

namespace pv::linuxwindow {
namespace {

// A message over the window: its caption as the box's title, its text as plain text (markup and
// format characters shown as written), the kind's look, an OK that takes the box away; showing it
// does not wait for the user.
TEST_F(SettingsWindowTest, AMessageBoxOverTheWindowWaitsForNothingAndGoesWithItsOk) {
    // The message box is another toplevel, found by its widget name.
    const auto findBox = [] { return ToplevelNamed("MessageBox"); };
    const struct {
        int Kind;
        GtkMessageType Type;
    } kinds[] = {{kMessageError, GTK_MESSAGE_ERROR},
                 {kMessageWarning, GTK_MESSAGE_WARNING},
                 {kMessageInformation, GTK_MESSAGE_INFO},
                 {kMessagePlain, GTK_MESSAGE_OTHER}};
    for (const auto& k : kinds) {
        // Quotes, tags, backslashes, a format directive, an ampersand and a non-ASCII letter: each
        // has to appear as written, neither as markup nor as a format or mnemonic.
        const std::u16string text = u"Cannot write \"<b>C:\\%s\\PvoIntfs.ini</b>\" & go on \u00E9";
        Window_->ShowMessage(u"Pulsivo", text, k.Kind);
        Pump();
        GtkWidget* box = findBox();
        ASSERT_NE(box, nullptr) << k.Kind;
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Pulsivo");
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), GTK_WINDOW(Top_));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
        EXPECT_TRUE(gtk_widget_get_visible(box));
        GtkMessageType type{};
        gchar* shown = nullptr;
        // Starts as TRUE, so reading FALSE proves the box turned markup off.
        gboolean markup = TRUE;
        g_object_get(box, "message-type", &type, "text", &shown, "use-markup", &markup, nullptr);
        EXPECT_EQ(type, k.Type);
        // A missing text is read as empty and then compared with the UTF-8 of the text given.
        EXPECT_EQ(std::string(shown != nullptr ? shown : ""), Utf16ToUtf8(text));
        EXPECT_FALSE(markup);
        g_free(shown);
        // The OK response, as the user's click would give; after the pump no box of that name may
        // be left.
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        Pump();
        EXPECT_EQ(findBox(), nullptr) << "the OK takes the box away";
    }
}

}  // namespace
}  // namespace pv::linuxwindow
