#include "tray/tray_icon.h"

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/monitors.h"
#include "platform/windowing.h"

namespace pv {

namespace {

constexpr std::uintptr_t kStepTimerId = 1;

std::uint32_t gTaskbarCreatedMsg = 0;

}  // namespace

void RegisterTaskbarCreatedMessage() {
    if (gTaskbarCreatedMsg == 0) gTaskbarCreatedMsg = ShellNotify().RegisterTaskbarCreated();
}

std::uint32_t TaskbarCreatedMsg() { return gTaskbarCreatedMsg; }

// ---- TPopupMenu -------------------------------------------------------------------------------

void TPopupMenu::Popup(int x, int y) {
    TMenuItem* chosen = ShellNotify().TrackPopupMenu(Items, App().OwnerWindow(), TPoint{x, y});
    if (chosen == nullptr || !chosen->Enabled || chosen->IsSeparator() || !chosen->OnClick) return;
    // A copy: the handler may change or free the menu.
    TMenuItem::TClick click = chosen->OnClick;
    click(*chosen);
}

// ---- TStepTimer -------------------------------------------------------------------------------

TStepTimer::~TStepTimer() noexcept {
    if (Running_) Windowing().StopTimer(Window_, Id_);
}

void TStepTimer::SetEnabled(bool value) {
    if (value == Enabled_) return;
    Enabled_ = value;
    Update();
}

void TStepTimer::SetInterval(std::uint32_t value) {
    if (value == Interval_) return;
    Interval_ = value;
    Update();
}

void TStepTimer::SetOnTimer(std::function<void()> handler) {
    OnTimer_ = std::move(handler);
    Update();
}

void TStepTimer::Update() {
    if (Running_) {
        Windowing().StopTimer(Window_, Id_);
        Running_ = false;
    }
    if (Enabled_ && Interval_ != 0 && OnTimer_ && Window_ != 0)
        Running_ = Windowing().StartTimer(Window_, Id_, Interval_);
}

void TStepTimer::Fire() {
    if (!Enabled_ || !OnTimer_) return;
    std::function<void()> handler = OnTimer_;
    handler();
}

// ---- TTrayIcon: life ---------------------------------------------------------------------

TTrayIcon::TTrayIcon(const void* owner) : Owner_(owner) {
    RegisterTaskbarCreatedMessage();
    const std::u16string title = App().Title();
    const WindowHandle window = Windowing().CreateHiddenWindow(
        HiddenWindowKind::TrayIcon,
        [this, alive = std::weak_ptr<bool>(Alive_)](const WindowEvent& event) {
            if (alive.expired()) return true;
            return HandleWindowEvent(event);
        });
    StepTimer_ = std::make_unique<TStepTimer>(window, kStepTimerId);
    StepTimer_->SetEnabled(false);
    StepTimer_->SetOnTimer([this] { AnimateStep(); });
    StepTimer_->SetInterval(kDefaultAnimateInterval);

    NotifyData_ = TNotifyIconData{};
    NotifyData_.Wnd = window;
    // The window is the icon's identity: the shell keeps icons apart by window and id.
    NotifyData_.ID = static_cast<std::uint32_t>(window);
    SetField(NotifyData_.Tip, title);
    NotifyData_.Timeout = static_cast<std::uint32_t>(kDefaultBalloonTimeout);
    NotifyData_.Icon = CurrentIcon_.Handle();
    NotifyData_.Flags = shell::kNifMessage | shell::kNifIcon | (title.empty() ? 0 : shell::kNifTip);
    NotifyData_.CallbackMessage = shell::kCallbackMessage;
    PushIcon();
}

TTrayIcon::~TTrayIcon() noexcept {
    *Alive_ = false;
    Alive_.reset();
    try {
        NotifyShell(shell::kNimDelete);
    } catch (...) {
        ReportException();
    }
    if (Icons_ != nullptr) Icons_->FreeNotifier().Remove(this);
    if (PopupMenu_ != nullptr) PopupMenu_->FreeNotifier().Remove(this);
    StepTimer_.reset();
    try {
        Windowing().DestroyHiddenWindow(NotifyData_.Wnd);
    } catch (...) {
        ReportException();
    }
}

void TTrayIcon::Notification(const void* component) noexcept {
    if (component == Icons_) Icons_ = nullptr;
    if (component == PopupMenu_) PopupMenu_ = nullptr;
}

// ---- shell requests ---------------------------------------------------------------------------

bool TTrayIcon::NotifyShell(std::uint32_t operation) { return ShellNotify().NotifyIcon(operation, NotifyData_); }

void TTrayIcon::PushIcon() {
    NotifyData_.Icon = CurrentIcon_.Handle();
    if (Visible_) NotifyShell(shell::kNimModify);
}

void TTrayIcon::RestoreDefaultIcon() {
    CurrentIcon_.Assign(!Icon_.Empty() ? Icon_.Handle() : pv::Icons().AppIcon());
    PushIcon();
}

void TTrayIcon::PopBalloon() {
    NotifyData_.Flags |= shell::kNifInfo;
    NotifyData_.InfoFlags = static_cast<std::uint32_t>(BalloonFlags_);
    NotifyShell(shell::kNimModify);
}

// ---- setters ----------------------------------------------------------------------------------

void TTrayIcon::SetVisible(bool value) {
    if (value == Visible_) return;
    Visible_ = value;
    if (!Animate_ || CurrentIcon_.Empty()) {
        // The default picture, handed over with the add request itself (a modify before the
        // icon is in the notification area could only fail).
        CurrentIcon_.Assign(!Icon_.Empty() ? Icon_.Handle() : pv::Icons().AppIcon());
        NotifyData_.Icon = CurrentIcon_.Handle();
    }
    NotifyShell(value ? shell::kNimAdd : shell::kNimDelete);
    if (Animate_) StepTimer_->SetEnabled(value);
}

void TTrayIcon::SetId(std::uint32_t value) {
    if (value == NotifyData_.ID) return;
    if (Visible_) NotifyShell(shell::kNimDelete);
    NotifyData_.ID = value;
    if (Visible_) NotifyShell(shell::kNimAdd);
}

void TTrayIcon::SetIconIndex(std::int32_t value) {
    if (value == IconIndex_) return;
    IconIndex_ = value;
    if (Icons_ != nullptr) CurrentIcon_.Reset(Icons_->GetIcon(IconIndex_));
    PushIcon();
}

void TTrayIcon::SetIcons(TImageList* value) {
    if (value == Icons_) return;
    if (Icons_ != nullptr) Icons_->FreeNotifier().Remove(this);
    Icons_ = value;
    if (Icons_ != nullptr) {
        Icons_->FreeNotifier().Add(this);
        CurrentIcon_.Reset(Icons_->GetIcon(IconIndex_));
        PushIcon();
    } else {
        RestoreDefaultIcon();
    }
}

void TTrayIcon::SetIcon(IconHandle value) {
    // Copies first: the value may be one of this icon's own pictures.
    TIcon icon, current;
    icon.Assign(value);
    current.Assign(value);
    Icon_ = std::move(icon);
    CurrentIcon_ = std::move(current);
    PushIcon();
}

void TTrayIcon::SetHint(const std::u16string& value) {
    if (value == Hint_) return;
    Hint_ = value;
    SetField(NotifyData_.Tip, Hint_);
    if (Hint_.empty()) {
        NotifyData_.Flags &= ~shell::kNifTip;
    } else {
        NotifyData_.Flags |= shell::kNifTip;
    }
    PushIcon();
}

void TTrayIcon::SetBalloonHint(const std::u16string& value) {
    if (value == BalloonHint_) return;
    BalloonHint_ = value;
    SetField(NotifyData_.Info, BalloonHint_);
    NotifyShell(shell::kNimModify);
}

void TTrayIcon::SetBalloonTitle(const std::u16string& value) {
    if (value == BalloonTitle_) return;
    BalloonTitle_ = value;
    SetField(NotifyData_.InfoTitle, BalloonTitle_);
    NotifyShell(shell::kNimModify);
}

void TTrayIcon::SetAnimate(bool value) {
    if (value == Animate_) return;
    Animate_ = value;
    if (Icons_ != nullptr && Icons_->Count() > 0 && Visible_) StepTimer_->SetEnabled(value);
    // The picture shown last becomes the default.
    if (!Animate_ && !CurrentIcon_.Empty()) Icon_.Assign(CurrentIcon_.Handle());
}

void TTrayIcon::SetPopupMenu(TPopupMenu* value) {
    if (value == PopupMenu_) return;
    if (PopupMenu_ != nullptr) PopupMenu_->FreeNotifier().Remove(this);
    PopupMenu_ = value;
    if (PopupMenu_ != nullptr) PopupMenu_->FreeNotifier().Add(this);
}

// ---- animation --------------------------------------------------------------------------------

void TTrayIcon::AnimateStep() {
    if (OnAnimate) {
        std::weak_ptr<bool> alive = Alive_;
        TNotifyEvent handler = OnAnimate;
        handler(*this);
        if (alive.expired()) return;
    }
    if (Icons_ != nullptr && IconIndex_ < Icons_->Count() - 1) {
        SetIconIndex(IconIndex_ + 1);
    } else {
        SetIconIndex(0);
    }
    PushIcon();
}

// ---- the hidden window ------------------------------------------------------------------------

bool TTrayIcon::HandleWindowEvent(const WindowEvent& event) {
    switch (event.Kind) {
    case WindowEventKind::QueryEndSession:
        return true;  // the session may end
    case WindowEventKind::CloseRequest:
        // Never destroyed by a close request: the icon would stay in the notification area with
        // nobody to answer its clicks or to put it back after the shell restarts.
        return true;
    case WindowEventKind::EndSession:
        // The icons leave the notification area; Visible keeps its value.
        if (event.Ending) NotifyShell(shell::kNimDelete);
        return true;
    case WindowEventKind::TrayCallback:
        TrayCallback(event.Action);
        return true;
    case WindowEventKind::TaskbarCreated:
        if (Visible_) NotifyShell(shell::kNimAdd);
        return true;
    case WindowEventKind::Tick:
        if (event.TimerId != StepTimer_->Id()) return false;
        StepTimer_->Fire();
        return true;
    }
    return false;
}

void TTrayIcon::ReadInput(TShiftState& shift, TPoint& at) const {
    shift = ShellNotify().KeyShift();
    if (!Monitors().GetCursorPos(at)) at = TPoint{};
}

void TTrayIcon::MouseEvent(const TMouseEvent& event, TMouseButton button, TShiftState shift, TPoint at) {
    if (!event) return;
    TMouseEvent handler = event;  // the handler may replace itself
    handler(*this, button, shift, at.X, at.Y);
}

void TTrayIcon::TrayCallback(TrayAction action) {
    // Keys and cursor as they are while this callback is handled (not from the callback).
    TShiftState shift = 0;
    TPoint at;
    if (IsMouseAction(action)) ReadInput(shift, at);
    // An event handler may free this icon: nothing of it is touched after a handler unless the
    // icon is still alive.
    std::weak_ptr<bool> alive = Alive_;
    auto notify = [this](const TNotifyEvent& handlerField) {
        if (!handlerField) return;
        TNotifyEvent handler = handlerField;
        handler(*this);
    };
    switch (action) {
    case TrayAction::MouseMove:
        if (OnMouseMove) {
            TMouseMoveEvent handler = OnMouseMove;
            handler(*this, shift, at.X, at.Y);
        }
        break;
    case TrayAction::LeftDown:
        MouseEvent(OnMouseDown, TMouseButton::Left, shift | kLeftButton, at);
        if (!alive.expired()) ClickPending_ = true;
        break;
    case TrayAction::LeftUp:
        if (ClickPending_ && OnClick) {
            notify(OnClick);
            if (alive.expired()) return;
            ClickPending_ = false;
        }
        MouseEvent(OnMouseUp, TMouseButton::Left, shift | kLeftButton, at);
        break;
    case TrayAction::RightDown:
        MouseEvent(OnMouseDown, TMouseButton::Right, shift | kRightButton, at);
        break;
    case TrayAction::RightUp:
        MouseEvent(OnMouseUp, TMouseButton::Right, shift | kRightButton, at);
        if (!alive.expired() && PopupMenu_ != nullptr) ShowPopupMenu(at);
        break;
    case TrayAction::MiddleDown:
        MouseEvent(OnMouseDown, TMouseButton::Middle, shift | kMiddleButton, at);
        break;
    case TrayAction::MiddleUp:
        MouseEvent(OnMouseUp, TMouseButton::Middle, shift | kMiddleButton, at);
        break;
    case TrayAction::LeftDoubleClick:
    case TrayAction::RightDoubleClick:
    case TrayAction::MiddleDoubleClick:
        notify(OnDblClick);
        break;
    case TrayAction::BalloonHidden:
    case TrayAction::BalloonTimedOut:
        // Later modify requests must not bring the balloon back.
        NotifyData_.Flags &= ~shell::kNifInfo;
        break;
    case TrayAction::BalloonClicked:
        // The balloon is gone after a click too (the shell sends no hide notification then).
        NotifyData_.Flags &= ~shell::kNifInfo;
        notify(OnBalloonClick);
        break;
    default:
        break;
    }
}

void TTrayIcon::ShowPopupMenu(TPoint at) {
    std::weak_ptr<bool> alive = Alive_;
    // The menu closes when the user clicks elsewhere only if its window is in the foreground.
    Windowing().SetForegroundWindow(App().OwnerWindow());
    ShellNotify().ProcessMessages();
    if (alive.expired() || PopupMenu_ == nullptr) return;
    TPopupMenu& menu = *PopupMenu_;
    menu.AutoPopup = false;
    menu.PopupComponent = Owner_;
    menu.Popup(at.X, at.Y);
}

}  // namespace pv
