#include "linuxapp/panel_view.h"

#include <optional>

#include "app/program.h"
#include "app/settings_form.h"
#include "linuxapp/settings_window_loader.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/linux/desktop_scheme.h"
#include "platform/linux/icon_store.h"
#include "platform/linux/message_box.h"
#include "platform/linux/panel_items.h"
#include "platform/message_box.h"
#include "platform/utf.h"
#include "platform/windowing.h"

namespace pv::linuxapp {

TPanelView::~TPanelView() noexcept {
    Window_.reset();
    if (TrayActionSource_ != 0) g_source_remove(TrayActionSource_);
    if (Handle_ != 0) Windowing().DestroyHiddenWindow(Handle_);
}

TRect TPanelView::BoundsRect() const { return Window_ ? Window_->BoundsRect() : Bounds_; }

void TPanelView::SetBounds(int left, int top, int width, int height) {
    Bounds_ = {left, top, left + width, top + height};
    BoundsGiven_ = true;
    if (Window_) Window_->SetBounds(left, top, width, height);
}

void TPanelView::SetCaption(const std::u16string& caption) {
    Caption_ = caption;
    if (Window_) Window_->SetCaption(caption);
}

void TPanelView::MenuChanged(const TMenuItem& mainMenu) {
    MainMenu_ = &mainMenu;
    if (Window_) Window_->MenuChanged(mainMenu);
}

void TPanelView::ControlsChanged(const TSettingsControls& controls) {
    Controls_ = controls;
    if (Window_) Window_->ControlsChanged(controls);
}

bool TPanelView::LightWindowPictures() const {
    return Window_ ? Window_->LightTheme() : IMainWindowView::LightWindowPictures();
}

void TPanelView::SchemeChanged() {
    // Only the desktop's stated wish is applied: without one GTK's own settings (the theme the
    // user chose) give the window its look.
    if (!Window_) return;
    if (const std::optional<bool> dark = linuxsys::DesktopPrefersDark()) Window_->SetPreferDark(*dark);
}

bool TPanelView::ShowMessageInWindow(std::u16string_view text, std::u16string_view caption, std::uint32_t flags) {
    if (!Window_ || !Visible_ || Window_->Minimized()) return false;
    int kind = linuxwindow::kMessagePlain;
    switch (linuxsys::MessageKind(flags)) {
    case linuxsys::TNotificationKind::Information: kind = linuxwindow::kMessageInformation; break;
    case linuxsys::TNotificationKind::Warning: kind = linuxwindow::kMessageWarning; break;
    case linuxsys::TNotificationKind::Error: kind = linuxwindow::kMessageError; break;
    case linuxsys::TNotificationKind::Plain: break;
    }
    Window_->ShowMessage(std::u16string(caption), std::u16string(text), kind);
    return true;
}

bool TPanelView::WindowNeeded() {
    if (Window_) return true;
    // Beside the executable, then in the installed layout's library folder.
    TLoadedSettingsWindow loaded = LoadSettingsWindow(SettingsModulePaths(ExecutableFolder()), Host_);
    if (!loaded.Window) {
        MessageBoxes().Show(Handle_, Utf8ToUtf16(loaded.Error), App().Title(), mb::kIconError);
        return false;
    }
    Window_ = std::move(loaded.Window);
    // The state given before the window existed.
    SchemeChanged();
    Window_->SetCaption(Caption_);
    if (Controls_) Window_->ControlsChanged(*Controls_);
    if (MainMenu_ != nullptr) Window_->MenuChanged(*MainMenu_);
    if (BoundsGiven_) Window_->SetBounds(Bounds_.Left, Bounds_.Top, Bounds_.Width(), Bounds_.Height());
    return true;
}

// ---------------------------------------------------------------------------------------------
// The window's events: the settings form's calls, as the Windows window makes them

namespace {
template <typename TFunction>
void ToForm(TProgram* program, TFunction&& f) noexcept {
    try {
        if (program != nullptr && program->Settings() != nullptr) f(*program->Settings());
    } catch (...) {
        ReportException();
    }
}
}  // namespace

void TPanelView::THost::ControlClicked(TControlId id) {
    ToForm(View_.Program_, [id](TSettingsForm& form) { form.ControlClicked(id); });
}

void TPanelView::THost::ComboSelect(TControlId id, int index) {
    ToForm(View_.Program_, [id, index](TSettingsForm& form) { form.ComboSelect(id, index); });
}

void TPanelView::THost::LabelHover(TControlId id, bool inside) {
    ToForm(View_.Program_, [id, inside](TSettingsForm& form) { form.LabelHover(id, inside); });
}

void TPanelView::THost::MenuItemClicked(TMenuItem& item) {
    // The bar's items belong to the settings form: once the program freed it, no command runs.
    ToForm(View_.Program_, [&item](TSettingsForm&) {
        if (!item.OnClick) return;
        TMenuItem::TClick click = item.OnClick;  // the click may rebuild the menu
        click(item);
    });
}

void TPanelView::THost::CloseClicked() {
    try {
        if (View_.Program_ != nullptr) View_.Program_->MinimiseRequested();
    } catch (...) {
        ReportException();
    }
}

std::vector<linuxwindow::TPreviewPicture> TPanelView::THost::IconSetPreview(int index, int width, int height,
                                                                            int dpi) {
    std::vector<linuxwindow::TPreviewPicture> row;
    ToForm(View_.Program_, [&](TSettingsForm& form) {
        for (const TPlacedPicture& placed : form.IconSetPreview(index, TRect{0, 0, width, height}, dpi)) {
            const auto pictures = linuxsys::IconPictures(placed.Picture);
            if (!pictures || pictures->empty()) continue;
            // The picture made for the size, else the largest one fitted to it.
            const sni::TPicture* best = &pictures->front();
            for (const sni::TPicture& p : *pictures) {
                if (p.Width == placed.Size && p.Height == placed.Size) {
                    best = &p;
                    break;
                }
                if (p.Width > best->Width) best = &p;
            }
            sni::TPicture fitted = linuxsys::FitPicture(*best, placed.Size);
            row.push_back({placed.X, placed.Y, placed.Size, std::move(fitted.Pixels)});
        }
    });
    return row;
}

TSize TPanelView::BoundsSizeAtDpi(std::uint32_t dpi) const {
    const int d = static_cast<int>(dpi);
    return {ScaleByDpi(design::kClientWidth, d), ScaleByDpi(design::kClientHeight, d)};
}

void TPanelView::ShowWindow(int command) {
    if (command == sw::kRestore && Window_) Window_->Restore();
    SetVisible(command != sw::kHide);
}

void TPanelView::Show() {
    SetVisible(true);
    // The window is made at its first show; one that cannot be made says why at each show and
    // leaves the program in the panel.
    if (Window_ || WindowNeeded()) Window_->Show();
}

void TPanelView::SetVisible(bool visible) {
    if (!visible && Window_) Window_->Hide();
    if (!visible) BoundsGiven_ = false;
    if (visible == Visible_) return;
    Visible_ = visible;
    if (OnVisibleChanged_) OnVisibleChanged_(visible);
}

void TPanelView::PostTrayAction() {
    // One waiting call runs the newest click; more posts before it ran add nothing.
    if (TrayActionSource_ != 0 || Ended_) return;
    TrayActionSource_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* view = static_cast<TPanelView*>(data);
            view->TrayActionSource_ = 0;
            if (view->Program_ != nullptr) {
                try {
                    view->Program_->TrayActionDue();
                } catch (...) {
                    ReportException();
                }
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void TPanelView::MenusMayHaveChanged() { linuxsys::RefreshPanelMenus(); }

void TPanelView::HandleNeeded() {
    // The window's identity (its handle) for the parts that ask for it; the program's hidden
    // utility window, which receives nothing but what is posted to it.
    if (Handle_ == 0)
        Handle_ = Windowing().CreateHiddenWindow(HiddenWindowKind::Utility, [](const WindowEvent&) { return false; });
}

void TPanelView::EndMessageLoop() {
    Ended_ = true;
    if (Loop_ != nullptr) g_main_loop_quit(Loop_);
}

}  // namespace pv::linuxapp
