#pragma once
// The program's view on Linux while it has no window of its own: the settings window's state is
// kept (place, visibility, caption, menu bar and controls as the program last gave them) and its
// visibility is reported, the tray icons' clicks are queued on the main loop, and the main loop
// is the GLib one this view ends.
#include <glib.h>

#include <functional>
#include <optional>
#include <string>

#include "app/main_window_view.h"
#include "app/settings_controls.h"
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

    // IMainWindowView
    WindowHandle Handle() const override { return Handle_; }
    TRect BoundsRect() const override { return Bounds_; }
    void SetBounds(int left, int top, int width, int height) override;
    std::uint32_t Dpi() const override { return kDesignDpi; }
    TSize BoundsSizeAtDpi(std::uint32_t dpi) const override;
    bool Visible() const override { return Visible_; }
    bool Minimized() const override { return false; }
    void ShowWindow(int command) override;
    void Show() override { SetVisible(true); }
    void Hide() override { SetVisible(false); }
    void SetCaption(const std::u16string& caption) override { Caption_ = caption; }
    void MenuChanged(const TMenuItem& mainMenu) override { MainMenu_ = &mainMenu; }
    void ControlsChanged(const TSettingsControls& controls) override { Controls_ = controls; }
    void PostTrayAction() override;
    bool PrepareMenu() override { return !Ended_; }
    TMenuItem* TrackMenu(TMenuItem&, TPoint) override { return nullptr; }
    void CancelMenu() override {}
    // The panel holds every icon's menu ready: each is made anew (hosts are told only of changes).
    void MenusMayHaveChanged() override;
    void HandleNeeded() override;
    void EndMessageLoop() override;

private:
    static constexpr std::uint32_t kDesignDpi = design::kDpi;
    void SetVisible(bool visible);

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
};

}  // namespace pv::linuxapp
