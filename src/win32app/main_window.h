#pragma once
// The program's real window: class "TfrmMainPLV", the settings window. It mirrors the settings
// form's state onto the window and its menu bar, turns the messages that concern the program into
// its named calls, and shows the tray icons' menus.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/main_window_view.h"
#include "platform/menu.h"
#include "platform/win32/native_menu.h"
#include "win32app/settings_window.h"

namespace pv {
class TProgram;
}

namespace pv::win32 {

// The window's class, by which other programs find the running Pulsivo.
inline constexpr wchar_t kMainWindowClass[] = L"TfrmMainPLV";
// Sent by other programs to the window of kMainWindowClass: show the settings window (1034).
inline constexpr UINT kMsgShowSettings = WM_USER + 10;
// Posted to the window by itself: a tray icon's click waits to be handled.
inline constexpr UINT kMsgTrayAction = WM_APP + 1;

class MainWindow : public IMainWindowView {
public:
    ~MainWindow() noexcept override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Prepares the window; HandleNeeded creates it hidden. The program is attached before that.
    explicit MainWindow(HWND owner) : Owner_(owner) {}
    // The owner is made by HandleNeeded, just before the window itself: the start-up makes its
    // first top-level windows after the clock has started.
    explicit MainWindow(std::function<HWND()> makeOwner) : MakeOwner_(std::move(makeOwner)) {}
    void Attach(TProgram* program) {
        Program_ = program;
        if (Controls_) Controls_->Attach(program);
    }
    void Destroy() noexcept;
    HWND Hwnd() const { return Hwnd_; }

    // IMainWindowView
    void HandleNeeded() override;
    WindowHandle Handle() const override { return reinterpret_cast<WindowHandle>(Hwnd_); }
    TRect BoundsRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    std::uint32_t Dpi() const override;
    TSize BoundsSizeAtDpi(std::uint32_t dpi) const override;
    bool Visible() const override;
    bool Minimized() const override;
    void ShowWindow(int command) override;
    void Show() override;
    void Hide() override;
    void SetCaption(const std::u16string& caption) override;
    void MenuChanged(const TMenuItem& mainMenu) override;
    void EndMessageLoop() override;
    void ControlsChanged(const TSettingsControls& controls) override;
    void PostTrayAction() override;
    bool PrepareMenu() override;
    TMenuItem* TrackMenu(TMenuItem& menu, TPoint at) override;
    void CancelMenu() override;
    // The settings window's controls, made on first use (the window's first showing at the latest).
    SettingsControls* Controls();

    // Runs the message loop until EndMessageLoop.
    static void RunMessageLoop(HWND dialog);

private:
    static LRESULT CALLBACK WndProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The messages that concern the whole program, as its calls; false leaves the message to the window.
    bool ProgramMessage(UINT message, WPARAM wParam, LRESULT& result);
    void MenuCommand(UINT id);
    HWND MenuOwner() const;

    HWND Owner_ = nullptr;
    std::function<HWND()> MakeOwner_;
    HWND Hwnd_ = nullptr;
    const RECT* Placing_ = nullptr;  // the bounds SetBounds is giving the window
    TProgram* Program_ = nullptr;
    BuiltMenu Menu_;  // the menu bar
    std::unique_ptr<SettingsControls> Controls_;  // settings window
    std::optional<TSettingsControls> Model_;      // the model's last state while there are no controls
};

}  // namespace pv::win32
