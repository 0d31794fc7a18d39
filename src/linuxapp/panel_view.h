#pragma once
// The program's view on Linux: the settings window's state is kept (place, visibility, caption,
// menu bar and controls as the program last gave them) and its visibility is reported; the real
// window, made with GTK in a module of its own, is loaded at its first show and then given that
// state. The tray icons' clicks are queued on the main loop, the GLib one this view ends (GTK's
// events come on it too).
#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window_view.h"
#include "app/settings_controls.h"
#include "linuxwindow/settings_window.h"
#include "platform/menu.h"

namespace pv {
class TProgram;
}

namespace pv::linuxapp {

class TPanelView : public IMainWindowView {
public:
    // `loop` is the main loop that EndMessageLoop ends.
    explicit TPanelView(GMainLoop* loop) : Loop_(loop) {}
    ~TPanelView() noexcept override;
    TPanelView(const TPanelView&) = delete;
    TPanelView& operator=(const TPanelView&) = delete;

    void Attach(TProgram* program) { Program_ = program; }
    // Called whenever the settings window's visibility changed.
    void SetOnVisibleChanged(std::function<void(bool visible)> handler) { OnVisibleChanged_ = std::move(handler); }
    const std::u16string& Caption() const { return Caption_; }
    // The controls' and the menu bar's state as the program last gave it (none before the first).
    const std::optional<TSettingsControls>& Controls() const { return Controls_; }
    const TMenuItem* MainMenu() const { return MainMenu_; }
    // The loop was asked to end.
    bool Ended() const { return Ended_; }
    // The real window once it was made (null before its first show, or when it could not be made).
    linuxwindow::ISettingsWindow* Window() const { return Window_.get(); }
    // The desktop asks for dark windows, or no longer does: the window follows.
    void SchemeChanged();
    // A message box over the settings window while it shows (true); false when it does not.
    bool ShowMessageInWindow(std::u16string_view text, std::u16string_view caption, std::uint32_t flags);

    // IMainWindowView
    WindowHandle Handle() const override { return Handle_; }
    TRect BoundsRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    std::uint32_t Dpi() const override { return Window_ ? Window_->Dpi() : kDesignDpi; }
    TSize BoundsSizeAtDpi(std::uint32_t dpi) const override;
    bool Visible() const override { return Visible_; }
    bool Minimized() const override { return Window_ && Window_->Minimized(); }
    void ShowWindow(int command) override;
    void Show() override;
    void Hide() override { SetVisible(false); }
    void SetCaption(const std::u16string& caption) override;
    void MenuChanged(const TMenuItem& mainMenu) override;
    void ControlsChanged(const TSettingsControls& controls) override;
    bool LightWindowPictures() const override;
    void PostTrayAction() override;
    bool PrepareMenu() override { return !Ended_; }
    TMenuItem* TrackMenu(TMenuItem&, TPoint) override { return nullptr; }
    void CancelMenu() override {}
    // The panel holds every icon's menu ready: each is made anew (hosts are told only of changes).
    void MenusMayHaveChanged() override;
    void HandleNeeded() override;
    void EndMessageLoop() override;

private:
    // The window's side of the program: the user's actions go to the settings form.
    class THost final : public linuxwindow::ISettingsWindowHost {
    public:
        explicit THost(TPanelView& view) : View_(view) {}
        void ControlClicked(TControlId id) override;
        void ComboSelect(TControlId id, int index) override;
        void LabelHover(TControlId id, bool inside) override;
        void MenuItemClicked(TMenuItem& item) override;
        void CloseClicked() override;
        std::vector<linuxwindow::TPreviewPicture> IconSetPreview(int index, int width, int height, int dpi) override;

    private:
        TPanelView& View_;
    };

    static constexpr std::uint32_t kDesignDpi = design::kDpi;
    void SetVisible(bool visible);
    // Loads the module and makes the window with the state given so far; false (the reason told
    // once, through the message service) when it cannot be made.
    bool WindowNeeded();

    GMainLoop* Loop_;
    TProgram* Program_ = nullptr;
    WindowHandle Handle_ = 0;
    TRect Bounds_{};
    bool Visible_ = false;
    bool Ended_ = false;
    std::u16string Caption_;
    std::optional<TSettingsControls> Controls_;
    const TMenuItem* MainMenu_ = nullptr;
    std::function<void(bool)> OnVisibleChanged_;
    guint TrayActionSource_ = 0;  // the queued TrayActionDue, 0 when none waits
    bool BoundsGiven_ = false;
    THost Host_{*this};
    std::unique_ptr<linuxwindow::ISettingsWindow> Window_;
};

}  // namespace pv::linuxapp
