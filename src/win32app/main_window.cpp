#include "win32app/main_window.h"

#include "app/program.h"
#include "platform/errors.h"
#include "platform/win32/dpi.h"
#include "platform/win32/instance.h"
#include "platform/win32/late_bound.h"
#include "platform/win32/native_menu.h"
#include "platform/win32/wstr.h"
#include "tray/tray_icon.h"

namespace pv::win32 {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
constexpr UINT kFirstMenuCommand = 0x1000;

}  // namespace

MainWindow::~MainWindow() noexcept { Destroy(); }

void MainWindow::HandleNeeded() {
    if (Hwnd_ != nullptr) return;
    if (Owner_ == nullptr && MakeOwner_) Owner_ = MakeOwner_();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProcThunk;
    wc.hInstance = Instance();
    wc.hIcon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainWindowClass;
    ::RegisterClassExW(&wc);
    Hwnd_ = ::CreateWindowExW(kExStyle, wc.lpszClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, Owner_,
                              nullptr, Instance(), this);
    if (Hwnd_ == nullptr) throw EError(u"Cannot create the main window");
    // Size the frame around the design's client area at the window's DPI.
    const UINT dpi = Dpi();
    const TSize size = BoundsSizeAtDpi(dpi);
    ::SetWindowPos(Hwnd_, nullptr, 0, 0, size.Width, size.Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The controls are made when the window is first shown: a program that stays in the tray never
    // loads the common controls library for them (nor its theming, fonts and window classes).
}

SettingsControls* MainWindow::Controls() {
    if (!Controls_ && Hwnd_ != nullptr) {
        Controls_ = std::make_unique<SettingsControls>(Hwnd_, Dpi());
        Controls_->Attach(Program_);
        if (Model_) Controls_->Mirror(*Model_);
        Model_.reset();
    }
    return Controls_.get();
}

void MainWindow::ControlsChanged(const TSettingsControls& controls) {
    if (Controls_) {
        Controls_->Mirror(controls);
    } else {
        Model_ = controls;  // mirrored once the controls exist
    }
}

void MainWindow::PostTrayAction() { ::PostMessageW(Hwnd_, kMsgTrayAction, 0, 0); }

HWND MainWindow::MenuOwner() const { return Owner_ != nullptr ? Owner_ : Hwnd_; }

bool MainWindow::PrepareMenu() { return PrepareMenuFor(MenuOwner()); }

TMenuItem* MainWindow::TrackMenu(TMenuItem& menu, TPoint at) {
    return TrackMenuAt(menu, nullptr, MenuOwner(), POINT{at.X, at.Y});
}

void MainWindow::CancelMenu() { ::EndMenu(); }
// ----

void MainWindow::Destroy() noexcept {
    if (Hwnd_ != nullptr) {
        ::SetMenu(Hwnd_, nullptr);
        ::DestroyWindow(Hwnd_);
        Hwnd_ = nullptr;
    }
    Controls_.reset();  // after its controls are gone
    Model_.reset();
    Menu_ = {};
    Program_ = nullptr;
}

std::uint32_t MainWindow::Dpi() const {
    // Windows 10 1607 and later; before it the system DPI is every window's.
    if (Hwnd_ != nullptr)
        if (const UINT dpi = user32::GetDpiForWindow(Hwnd_); dpi != 0) return dpi;
    return SystemDpi();
}

TSize MainWindow::BoundsSizeAtDpi(std::uint32_t dpi) const {
    const int d = static_cast<int>(dpi);
    const SIZE client{::MulDiv(design::kClientWidth, d, USER_DEFAULT_SCREEN_DPI),
                      ::MulDiv(design::kClientHeight, d, USER_DEFAULT_SCREEN_DPI)};
    const SIZE s = WindowSizeForClient(client, kStyle, true, kExStyle, dpi);
    return {s.cx, s.cy};
}

TRect MainWindow::BoundsRect() const {
    RECT r{};
    ::GetWindowRect(Hwnd_, &r);
    return {r.left, r.top, r.right, r.bottom};
}

void MainWindow::SetBounds(int left, int top, int width, int height) {
    // A move onto a monitor of another scale makes Windows send WM_DPICHANGED from inside
    // SetWindowPos, suggesting this size scaled once more; the size given is already that scale's.
    const RECT wanted{left, top, left + width, top + height};
    Placing_ = &wanted;
    ::SetWindowPos(Hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    Placing_ = nullptr;
}

bool MainWindow::Visible() const { return ::IsWindowVisible(Hwnd_) != FALSE; }

bool MainWindow::Minimized() const { return ::IsIconic(Hwnd_) != FALSE; }

void MainWindow::ShowWindow(int command) {
    if (command != SW_HIDE) Controls();
    ::ShowWindow(Hwnd_, command);
}

void MainWindow::Show() {
    Controls();
    ::ShowWindow(Hwnd_, SW_SHOW);
    ::SetWindowPos(Hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::BringWindowToTop(Hwnd_);
}

void MainWindow::Hide() { ::ShowWindow(Hwnd_, SW_HIDE); }

void MainWindow::SetCaption(const std::u16string& caption) { ::SetWindowTextW(Hwnd_, W(caption)); }

void MainWindow::MenuChanged(const TMenuItem& mainMenu) {
    if (Hwnd_ == nullptr) return;
    // The view only reads the items; a click runs the handler of the form's own item.
    BuiltMenu bar = BuildMenu(const_cast<TMenuItem&>(mainMenu), {.Bar = true, .FirstCommand = kFirstMenuCommand});
    ::SetMenu(Hwnd_, bar.Menu.Get());
    Menu_ = std::move(bar);  // the old bar is destroyed after the new one is in place
    ::DrawMenuBar(Hwnd_);
}

void MainWindow::MenuCommand(UINT id) {
    // The program's bar belongs to its settings form; once the program has freed the form, the
    // bar's items are gone and no command runs.
    if (Program_ != nullptr && Program_->Settings() == nullptr) return;
    TMenuItem* item = Menu_.Command(id);
    if (item != nullptr && item->OnClick) {
        TMenuItem::TClick click = item->OnClick;  // the click may rebuild the menu
        click(*item);
    }
}

void MainWindow::EndMessageLoop() { ::PostQuitMessage(0); }

void MainWindow::RunMessageLoop(HWND dialog) {
    MSG m;
    while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (dialog != nullptr && ::IsDialogMessageW(dialog, &m)) continue;
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
}

LRESULT CALLBACK MainWindow::WndProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        reinterpret_cast<MainWindow*>(cs->lpCreateParams)->Hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    try {
        return self->WndProc(message, wParam, lParam);
    } catch (...) {
        ReportException();
        return 0;
    }
}

bool MainWindow::ProgramMessage(UINT message, WPARAM wParam, LRESULT& result) {
    result = 0;
    // A restarted shell's broadcast; the window goes on handling it as well.
    if (message == TaskbarCreatedMsg() && message != 0) {
        Program_->PanelRecreated();
        return false;
    }
    switch (message) {
        case WM_SYSCOMMAND:
            // The window menu's Close hides the window as minimising does; it never maximises.
            switch (wParam) {
                case SC_MINIMIZE:
                case SC_CLOSE:
                    Program_->MinimiseRequested();
                    return true;
                case SC_MAXIMIZE:
                    return true;
                default:
                    return false;
            }
        case kMsgShowSettings:
            Program_->ShowSettingsRequested();
            return true;
        case kMsgTrayAction:
            Program_->TrayActionDue();
            return true;
        case WM_CLOSE:
            Program_->CloseRequested();
            return true;
        case WM_QUERYENDSESSION:
            result = Program_->SessionEnding() ? TRUE : FALSE;
            return true;
        case WM_ENDSESSION:
            if (wParam != FALSE) Program_->EndSession();
            return true;
        default:
            return false;
    }
}

LRESULT MainWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (Program_ != nullptr) {
        LRESULT result = 0;
        if (ProgramMessage(message, wParam, result)) return result;
    }
    // ---- Settings window: the controls' notifications, drawing and DPI ----
    if (Controls_) {
        LRESULT result = 0;
        if (Controls_->HandleMessage(message, wParam, lParam, result)) return result;
    }
    if (message == WM_DPICHANGED) {
        // Controls not made yet take the window's DPI when they are.
        if (Controls_) Controls_->DpiChanged(HIWORD(wParam));
        const RECT* r = Placing_ != nullptr ? Placing_ : reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(Hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // ----
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == 0 && lParam == 0) {
                MenuCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_CLOSE:
            return 0;  // closing is the program's decision (handled above once attached)
        case WM_POWERBROADCAST:
            if (Program_ != nullptr) {
                if (wParam == PBT_APMSUSPEND) Program_->Suspending();
                if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND ||
                    wParam == PBT_APMRESUMECRITICAL)
                    Program_->Resumed();
            }
            return TRUE;
        default:
            break;
    }
    return ::DefWindowProcW(Hwnd_, message, wParam, lParam);
}

}  // namespace pv::win32
