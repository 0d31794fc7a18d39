#pragma once
// One notification-area icon: its record for the shell, its hidden window, its pictures (a default
// icon, or pictures of a shared image list by index, optionally animated), its tip and balloon,
// and the mouse events the shell's callbacks turn into.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/icons.h"
#include "platform/menu.h"
#include "platform/shell_notify.h"
#include "platform/windowing.h"

namespace pv {

inline constexpr std::int32_t kDefaultBalloonTimeout = 10000;        // ms, of a new icon
inline constexpr std::uint32_t kDefaultAnimateInterval = 1000;       // ms
inline constexpr std::size_t kMaxTipLength = shell::kTipSize - 1;    // 127 characters
inline constexpr std::size_t kMaxBalloonHintLength = shell::kInfoSize - 1;
inline constexpr std::size_t kMaxBalloonTitleLength = shell::kInfoTitleSize - 1;

enum class TBalloonFlags : std::uint32_t { None = 0, Info = 1, Warning = 2, Error = 3 };
enum class TMouseButton { Left, Right, Middle };

// The number of the "TaskbarCreated" message. Registered once per process, before the first icon
// exists (RegisterTaskbarCreatedMessage at start-up; the first icon registers it otherwise).
std::uint32_t TaskbarCreatedMsg();
void RegisterTaskbarCreatedMessage();

// A popup menu: its items as data, shown at a screen position for the application's window.
class TPopupMenu {
public:
    TPopupMenu() = default;
    ~TPopupMenu() noexcept { FreeNotifier_.NotifyFree(this); }
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    // Shows the items and waits; runs the chosen item's OnClick (an enabled, non-separator item).
    void Popup(int x, int y);

    TMenuItem Items;
    // When true, the menu's owner pops it up by itself on a right click; a tray icon switches it
    // off and pops the menu up on its own.
    bool AutoPopup = true;
    // The component that popped the menu up last.
    const void* PopupComponent = nullptr;
    TFreeNotifier& FreeNotifier() { return FreeNotifier_; }

private:
    TFreeNotifier FreeNotifier_;
};

// A periodic main-thread timer on a window (the icon's animation clock). It runs only while
// enabled, with a nonzero interval and a handler.
class TStepTimer {
public:
    TStepTimer(WindowHandle window, std::uintptr_t id) : Window_(window), Id_(id) {}
    ~TStepTimer() noexcept;
    TStepTimer(const TStepTimer&) = delete;
    TStepTimer& operator=(const TStepTimer&) = delete;

    bool Enabled() const { return Enabled_; }
    void SetEnabled(bool value);
    std::uint32_t Interval() const { return Interval_; }
    void SetInterval(std::uint32_t value);
    void SetOnTimer(std::function<void()> handler);
    bool Running() const { return Running_; }
    std::uintptr_t Id() const { return Id_; }
    // The window received the timer's tick.
    void Fire();

private:
    void Update();

    WindowHandle Window_;
    std::uintptr_t Id_;
    bool Enabled_ = true;
    bool Running_ = false;
    std::uint32_t Interval_ = kDefaultAnimateInterval;
    std::function<void()> OnTimer_;
};

class TTrayIcon;
using TNotifyEvent = std::function<void(TTrayIcon& icon)>;
using TMouseEvent =
    std::function<void(TTrayIcon& icon, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TTrayIcon& icon, TShiftState shift, int x, int y)>;

class TTrayIcon : protected IFreeNotification {
public:
    // The owner is only handed on to a popup menu as the component that popped it up.
    explicit TTrayIcon(const void* owner = nullptr);
    virtual ~TTrayIcon() noexcept;
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // Setters compare with the stored value first and do nothing when it is unchanged (except
    // SetIcon, which always takes the picture).
    virtual void SetVisible(bool value);
    virtual void SetIconIndex(std::int32_t value);
    void SetIcons(TImageList* value);
    // Takes a copy of the picture; the caller keeps its handle.
    void SetIcon(IconHandle value);
    void SetHint(const std::u16string& value);
    void SetBalloonHint(const std::u16string& value);
    void SetBalloonTitle(const std::u16string& value);
    void SetBalloonTimeout(std::int32_t value) { NotifyData_.Timeout = static_cast<std::uint32_t>(value); }
    void SetBalloonFlags(TBalloonFlags value) { BalloonFlags_ = value; }
    void SetAnimate(bool value);
    void SetAnimateInterval(std::uint32_t value) { StepTimer_->SetInterval(value); }
    void SetPopupMenu(TPopupMenu* value);
    // The icon's number for the shell (with its window, the icon's identity; the window's handle
    // until set). A shown icon leaves the notification area and comes back under the new number.
    void SetId(std::uint32_t value);

    bool Visible() const { return Visible_; }
    std::int32_t IconIndex() const { return IconIndex_; }
    TImageList* Icons() const { return Icons_; }
    // The default picture (0 when empty); owned by the icon.
    IconHandle Icon() const { return Icon_.Handle(); }
    // The picture handed to the shell (0 when empty); owned by the icon.
    IconHandle CurrentIcon() const { return CurrentIcon_.Handle(); }
    const std::u16string& Hint() const { return Hint_; }
    const std::u16string& BalloonHint() const { return BalloonHint_; }
    const std::u16string& BalloonTitle() const { return BalloonTitle_; }
    std::int32_t BalloonTimeout() const { return static_cast<std::int32_t>(NotifyData_.Timeout); }
    TBalloonFlags BalloonFlags() const { return BalloonFlags_; }
    bool Animate() const { return Animate_; }
    std::uint32_t AnimateInterval() const { return StepTimer_->Interval(); }
    TPopupMenu* PopupMenu() const { return PopupMenu_; }
    bool ClickPending() const { return ClickPending_; }
    const TNotifyIconData& NotifyData() const { return NotifyData_; }
    const TStepTimer& StepTimer() const { return *StepTimer_; }
    // The icon's hidden window; also its identity for the shell.
    WindowHandle Handle() const { return NotifyData_.Wnd; }

    // Hands CurrentIcon to the shell (a modify request while visible).
    void PushIcon();
    // CurrentIcon := a copy of Icon, or of the application's icon when Icon is empty; PushIcon.
    void RestoreDefaultIcon();
    // Shows the balloon with BalloonHint, BalloonTitle and BalloonFlags.
    virtual void PopBalloon();

    // The hidden window's events (main thread): true when handled.
    virtual bool HandleWindowEvent(const WindowEvent& event);
    // One animation step (StepTimer).
    virtual void AnimateStep();

    // A number free for the owner's use; 0 after creation.
    std::intptr_t Tag = 0;
    // The key of the interface-list entry whose icon this is, through which the mouse handlers
    // find the entry.
    std::u16string IntfKey;

    TNotifyEvent OnBalloonClick;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnAnimate;

protected:
    void Notification(const void* component) noexcept override;

private:
    bool NotifyShell(std::uint32_t operation);
    void TrayCallback(TrayAction action);
    void MouseEvent(const TMouseEvent& event, TMouseButton button, TShiftState shift, TPoint at);
    void ShowPopupMenu(TPoint at);
    // The keyboard state and cursor position at the moment the callback is handled.
    void ReadInput(TShiftState& shift, TPoint& at) const;

    const void* Owner_;
    bool Animate_ = false;
    std::u16string BalloonHint_;
    std::u16string BalloonTitle_;
    TBalloonFlags BalloonFlags_ = TBalloonFlags::None;
    bool ClickPending_ = false;
    TIcon CurrentIcon_;
    TNotifyIconData NotifyData_;
    TIcon Icon_;
    TImageList* Icons_ = nullptr;
    TPopupMenu* PopupMenu_ = nullptr;
    std::unique_ptr<TStepTimer> StepTimer_;
    std::u16string Hint_;
    std::int32_t IconIndex_ = 0;
    bool Visible_ = false;
    // Tells a running window procedure whether its icon was freed by an event handler.
    std::shared_ptr<bool> Alive_ = std::make_shared<bool>(true);
};

}  // namespace pv
