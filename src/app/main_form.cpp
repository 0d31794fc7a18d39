#include "app/main_form.h"

#include "netmon/interface_table.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "platform/monitors.h"
#include "platform/system_info.h"
#include "platform/windowing.h"
#include "settings/autostart.h"
#include "settings/language_table.h"
#include "settings/paths_and_text.h"

namespace pv {

std::uint32_t TickPeriodFor(std::uint32_t processors) {
    if (processors <= 1) return 1800;
    if (processors == 2) return 1600;
    if (processors == 3) return 1200;
    return 1000;
}

TMainForm::TMainForm(IFormView& view) : View_(view), Images_(std::make_unique<TImageList>()) {
    BuildMainMenu();
}

TMainForm::~TMainForm() noexcept { ShutDown(); }

std::u16string TMainForm::T(TTextId id) const {
    return GetLangText(Opts_ ? Opts_->Language : std::u16string(kDefaultLanguage), id);
}

void TMainForm::BuildMainMenu() {
    MainMenu_.Name = u"MainMenu1";
    MenuItemOpts_ = MainMenu_.Add(u"MenuItemOpts");
    // ---- Settings window: the options submenu and the language menu ----
    MenuItemStartup_ = MenuItemOpts_->Add(u"MenuItemStartup");
    MenuItemStartup_->Command = kCmdStartup;
    MenuItemStartup_->OnClick = [this](TMenuItem&) { ToggleStartAtLogon(); };
    MenuItemExcludeSvc_ = MenuItemOpts_->Add(u"MenuItemExcludeSvc");
    MenuItemExcludeSvc_->Command = kCmdExcludeSvc;
    MenuItemExcludeSvc_->OnClick = [this](TMenuItem&) { ToggleExcludeBroadcast(); };
    MenuItemBytes_ = MenuItemOpts_->Add(u"MenuItemBytes");
    MenuItemBytes_->Command = kCmdBytes;
    MenuItemBytes_->OnClick = [this](TMenuItem&) { ToggleRoundedAmounts(); };
    MenuItemOpts_->Add(u"MenuItemDiv1", u"-");
    // ----
    MenuItemExit_ = MenuItemOpts_->Add(u"MenuItemExit");
    MenuItemExit_->Command = kCmdExit;
    MenuItemExit_->OnClick = [this](TMenuItem&) { ExitProgram(); };
    MenuItemLang_ = MainMenu_.Add(u"MenuItemLang");  // settings window: the language menu
}

// ---------------------------------------------------------------------------------------------
// Start-up and lifetime

void TMainForm::Initialise() {
    Opts_ = std::make_unique<TOptions>();
    // Version check: the program needs major version 6 or later.
    if (SystemInfo().OsMajorVersion() < kMinOsMajorVersion) {
        MessageBoxes().Show(0, T(kTextNewerWindowsNeeded), T(kTextUnsupportedWindowsTitle), mb::kIconWarning | mb::kOk);
        Terminated_ = true;
        return;
    }
    // Single instance per session.
    if (IsAlreadyRunning()) {
        MessageBoxes().Show(0, T(kTextAlreadyRunning), T(kTextAlreadyRunningTitle), mb::kIconInformation | mb::kOk);
        Terminated_ = true;
        return;
    }
    Sets_ = std::make_unique<TIconSets>();
    Sets_->SetImageList(Images_->Handle());
    Sets_->LoadFromFolder();
    NLM = std::make_unique<TConnectivityMap>();
    Intfs_ = std::make_unique<TInterfaceList>();
    Intfs_->OnEntryAdded = [this](TInterfaceEntry& entry) { EntryAdded(entry); };
    Intfs_->OnEntryRemoved = [this](TInterfaceEntry& entry) { EntryRemoved(entry); };
    Intfs_->OnChange = [this](TInterfaceList& intfs) { InterfacesChanged(intfs); };
    Intfs_->Reset();
    // Only a process that goes on running gets a window another process could find.
    View_.HandleNeeded();
    FillIconSetList();  // settings window
    ApplyLangTexts();
    TickPeriod_ = TickPeriodFor(SystemInfo().NumberOfProcessors());
    ClearSnapshot();
    Timer_ = std::make_unique<TTickTimer>(&TakeTableIntoSnapshot);
    Timer_->SetOnTimer([this](TTickTimer& t) { ActivityTick(t); });
    Timer_->SetEnabled(false);
    CenterOnCursorMonitor();
    // The log-on start is put back when it is wanted and missing; nothing is removed here.
    if (Opts_->StartUp && !IsAutostartSet()) SetAutostart(Opts_->StartUp);
    // ---- Settings window: menu check marks from the options ----
    MenuItemStartup_->Checked = Opts_->StartUp;
    MenuItemExcludeSvc_->Checked = Opts_->ExcludeSvc;
    MenuItemBytes_->Checked = Opts_->UseRound;
    // ----
    View_.MenuChanged(MainMenu_);
    BuildLangMenu();
}

void TMainForm::Launch() {
    bool tray = false;
    for (const std::u16string& arg : App().Arguments()) {
        if (arg == kTraySwitch) {
            tray = true;
            break;
        }
    }
    if (!tray) ShowSettings();
    Timer_->SetInterval(kStartInterval);
    Timer_->SetEnabled(true);
}

bool TMainForm::IsAlreadyRunning() {
    INamedMutex& mutexes = NamedMutex();
    if (MutexHandle other = mutexes.Open(kMutexName)) {
        mutexes.Close(other);
        MutexHandle_ = 0;
        return true;
    }
    MutexHandle_ = mutexes.Create(kMutexName);
    return false;
}

void TMainForm::QueryClose(bool& canClose) {
    canClose = Exiting_;
    if (!Exiting_) HideSettings();
}

void TMainForm::CloseRequested() {
    bool canClose = true;
    QueryClose(canClose);
    if (!canClose) return;
    HideForm();
    View_.EndMessageLoop();
}

void TMainForm::ExitProgram() {
    Exiting_ = true;
    CloseRequested();
}

void TMainForm::ShutDown() noexcept {
    if (Destroyed_) return;
    Destroyed_ = true;
    if (MutexHandle_ != 0) {
        MutexHandle h = MutexHandle_;
        MutexHandle_ = 0;
        NamedMutex().Close(h);
    }
    if (Timer_) {
        try {
            Timer_->SetEnabled(false);  // kills the event; cannot fail when switching off
        } catch (...) {
            ReportException();
        }
        Timer_.reset();
    }
    // Written here unless the session's end already wrote them (after it, silently: see EndSession).
    // A failure is shown and the teardown goes on: the icons must still leave the notification area.
    if (!SessionSaved_) SaveSettings(!SessionEnded_);
    Intfs_.reset();
    Opts_.reset();
    Sets_.reset();
    NLM.reset();
}

void TMainForm::EndSession() noexcept {
    // The process may be ended as soon as this returns, so the settings are written now. Nothing is
    // freed here: this may run inside a nested message loop (an error box of the tick, a menu)
    // whose outer frames still use the timer and the interface list. They leave at once because
    // Exiting is set, and the teardown runs after the message loop has ended. Each icon's own
    // window takes its icon out of the notification area when it gets the same message.
    // Nothing is shown from here on: a box would hold up the log-off, and nobody could answer it.
    if (SessionEnded_) return;
    SessionEnded_ = true;
    Exiting_ = true;
    View_.EndMessageLoop();
    if (Timer_) {
        try {
            Timer_->SetEnabled(false);
        } catch (...) {
        }
    }
    SessionSaved_ = SaveSettings(false);
}

bool TMainForm::SaveSettings(bool report) noexcept {
    bool saved = true;
    // A failure of one file is reported (when wanted) and the other file is still written.
    const auto attempt = [&](auto&& save) {
        try {
            save();
        } catch (...) {
            saved = false;
            if (report) ReportException();
        }
    };
    if (Intfs_) attempt([this] { Intfs_->SaveAll(); });
    if (Opts_) attempt([this] { Opts_->Save(); });
    return saved;
}

bool TMainForm::WndProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t /*lParam*/,
                          std::intptr_t& result) {
    switch (message) {
        case msg::kSysCommand:
            if (wParam == kScMinimize || wParam == kScClose) {
                HideSettings();
                result = 0;
                return true;
            }
            if (wParam == kScMaximize) {
                result = 0;
                return true;
            }
            return false;
        case kMsgShowSettings:
            ShowForIntf(kAllIntfsKey);
            result = 0;
            return true;
        case kMsgTrayAction:  // settings window and context menu
            RunPendingTrayClick();
            result = 0;
            return true;
        case msg::kClose:
            CloseRequested();
            result = 0;
            return true;
        case msg::kQueryEndSession:
            // The session may end; settings are written when it really does.
            result = 1;
            return true;
        case msg::kEndSession:
            if (wParam != 0) EndSession();
            result = 0;
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The tick

void TMainForm::ApplyLangTexts() {
    App().SetTitle(T(kTextProgramName));
    View_.SetCaption(T(kTextSettings));
    MenuItemOpts_->Caption = T(kTextOptions);
    // ---- Settings window: options items, language menu, version label ----
    MenuItemStartup_->Caption = T(kTextStartAtLogon);
    MenuItemExcludeSvc_->Caption = T(kTextIgnoreBroadcast);
    MenuItemBytes_->Caption = T(kTextRoundAmounts);
    // ----
    MenuItemExit_->Caption = T(kTextExit);
    // ---- Settings window ----
    const std::u16string language = T(kTextLanguage);
    MenuItemLang_->Caption = LowerCaseText(language) != u"language" ? u"Language/" + language : language;
    ApplyLinkTexts();
    Controls_.LabelVer.Caption = T(kTextVersion) + u" " + kVersionText;
    // ----
    if (Intfs_) {
        if (TInterfaceEntry* all = Intfs_->Find(kAllIntfsKey)) {
            all->Alias = T(kTextAllInterfaces);
            all->Description = T(kTextAllInterfacesDescription);
        }
    }
    ApplyControlTexts();  // settings window: buttons, labels, boxes, and the interface list
    View_.MenuChanged(MainMenu_);
}

// ---------------------------------------------------------------------------------------------
// Placement, show and hide

void TMainForm::ShowSettings() {
    if (!View_.Visible()) CenterOnCursorMonitor();
    ShowInWorkArea();
}

void TMainForm::ShowForIntf(const std::u16string& key) {
    if (!Intfs_) return;
    int index = -1;
    if (Intfs_->FindIndex(key, index) == nullptr) return;
    SelectIntfItem(index);  // settings window: loads the entry into the controls
    ShowSettings();
    Windowing().SetForegroundWindow(View_.Handle());
}

void TMainForm::HideSettings() {
    HideForm();
    SystemInfo().TrimWorkingSet();
}

void TMainForm::HideForm() {
    View_.ShowWindow(sw::kHide);
    View_.Hide();
}

void TMainForm::CenterOnCursorMonitor() {
    IMonitors& monitors = Monitors();
    TPoint pt;
    if (!monitors.GetCursorPos(pt)) return;
    TMonitorInfo info;
    MonitorHandle mon = monitors.MonitorFromPoint(pt);
    if (mon == 0 || !monitors.MonitorInfo(mon, info)) {
        // No monitor for the cursor: go by the monitor that holds the form, and look again.
        if (monitors.MonitorFromWindow(View_.Handle()) == 0) return;
        if (!monitors.GetCursorPos(pt)) return;
        mon = monitors.MonitorFromPoint(pt);
        if (mon == 0 || !monitors.MonitorInfo(mon, info)) return;
    }
    // Centred with the size the window takes on that monitor: moving onto a monitor of another
    // scale changes the window's DPI and with it the window's size.
    const TRect r = View_.BoundsRect();
    TSize size{r.Width(), r.Height()};
    const std::uint32_t dpi = monitors.MonitorDpi(mon);
    if (dpi != 0 && dpi != View_.Dpi()) size = View_.BoundsSizeAtDpi(dpi);
    // Integer division truncates toward zero, also for monitors left of or above the primary.
    const int left = info.Bounds.Left + (info.Bounds.Width() - size.Width) / 2;
    const int top = info.Bounds.Top + (info.Bounds.Height() - size.Height) / 2;
    View_.SetBounds(left, top, size.Width, size.Height);
}

void TMainForm::ShowInWorkArea() {
    IMonitors& monitors = Monitors();
    TMonitorInfo info;
    const MonitorHandle mon = monitors.MonitorFromWindow(View_.Handle());
    if (mon != 0 && monitors.MonitorInfo(mon, info)) {
        const TRect wa = info.WorkArea;
        const TRect r = View_.BoundsRect();
        int left = r.Left;
        int top = r.Top;
        const int w = r.Width();
        const int h = r.Height();
        if (top + h + 20 < wa.Top) top = wa.Top;
        if (left + w - 30 < wa.Left) left = wa.Left;
        if (wa.Right < left + 20) left = wa.Right - w;
        if (wa.Bottom < top + 20) top = wa.Bottom / 2;
        if (left != r.Left || top != r.Top) View_.SetBounds(left, top, w, h);
    }
    View_.ShowWindow(sw::kShow);
    View_.Show();
    if (View_.Minimized()) View_.ShowWindow(sw::kRestore);
}

}  // namespace pv
