#include "app/program.h"

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "platform/system_info.h"
#include "platform/taskbar.h"
#include "settings/autostart.h"
#include "settings/language_table.h"

namespace pv {

std::uint32_t TickPeriodFor(std::uint32_t processors) {
    if (processors <= 1) return 1800;
    if (processors == 2) return 1600;
    if (processors == 3) return 1200;
    return 1000;
}

TProgram::TProgram(IMainWindowView& view) : View_(view) {}

TProgram::~TProgram() noexcept { ShutDown(); }

std::u16string TProgram::Text(TTextId id) const {
    return GetLangText(Opts_ ? Opts_->Language : std::u16string(kDefaultLanguage), id);
}

// ---------------------------------------------------------------------------------------------
// Start-up and lifetime

void TProgram::Initialise() {
    Opts_ = std::make_unique<TOptions>();
    // Version check: the program needs Windows 6 or later (or another system it supports).
    if (!SystemInfo().Supported()) {
        MessageBoxes().Show(0, Text(kTextNewerWindowsNeeded), Text(kTextUnsupportedWindowsTitle),
                            mb::kIconWarning | mb::kOk);
        Terminated_ = true;
        return;
    }
    // Single instance per session.
    if (IsAlreadyRunning()) {
        MessageBoxes().Show(0, Text(kTextAlreadyRunning), Text(kTextAlreadyRunningTitle),
                            mb::kIconInformation | mb::kOk);
        Terminated_ = true;
        return;
    }
    // The clock starts first: its first period comes after the start interval, and the rest of
    // the start-up is done while that runs (a period before Launch is let pass; see ActivityTick).
    TickPeriod_ = TickPeriodFor(SystemInfo().NumberOfProcessors());
    Snapshot_.Clear();
    // The IP Helper is bound before the timer that reads the table through it, and released after it.
    IpHelper_ = std::make_unique<TIpHelperBinding>();
    Timer_ = std::make_unique<TTickTimer>([this] { return Snapshot_.TakeTable(*IpHelper_); });
    Timer_->SetOnTimer([this](TTickTimer& t) { ActivityTick(t); });
    Timer_->SetInterval(kStartInterval);
    Timer_->SetEnabled(true);
    // The catalogue reads which sets there are; each picture is decoded when first shown.
    Sets_ = std::make_unique<TIconSets>();
    Sets_->LoadFromFolder();
    Connectivity_ = std::make_unique<TConnectivityMap>();
    Intfs_ = std::make_unique<TInterfaceList>(Snapshot_, Connectivity_.get());
    // The parts, wired to each other through the program: a click on an icon goes to the menus,
    // the menus' settings command to the settings window, an applied choice to the tray.
    Display_ = std::make_unique<TTrayDisplay>(
        *Intfs_, *Sets_, *Opts_, Run_,
        [this](TTrayIcon& icon, TMouseButton button, TShiftState shift, int x, int y) {
            TrayClicked(icon, button, shift, x, y);
        });
    TTrayMenuActions menuActions;
    menuActions.ShowSettingsFor = [this](const std::u16string& key) {
        if (Settings_) Settings_->ShowForIntf(key);
    };
    menuActions.Exit = [this] { ExitProgram(); };
    Menus_ = std::make_unique<TTrayMenus>(View_, *Intfs_, *Sets_, *Opts_, Run_, std::move(menuActions));
    TSettingsActions settingsActions;
    settingsActions.Applied = [this] {
        Display_->RefreshIconVisibility();
        Display_->ShowStates();
    };
    settingsActions.LanguageChanged = [this] { ApplyLangTexts(); };
    settingsActions.Exit = [this] { ExitProgram(); };
    Settings_ = std::make_unique<TSettingsForm>(View_, *Intfs_, *Sets_, *Opts_, std::move(settingsActions));
    FollowTaskbar();
    Intfs_->OnEntryAdded = [this](TInterfaceEntry& entry) { Display_->EntryAdded(entry); };
    Intfs_->OnEntryRemoved = [this](TInterfaceEntry& entry) { Display_->EntryRemoved(entry); };
    Intfs_->OnChange = [this](TInterfaceList&) { InterfacesChanged(); };
    Intfs_->Ending = [this] { return Run_.Exiting; };
    Intfs_->Reset();
    // Only a process that goes on running gets a window another process could find.
    View_.HandleNeeded();
    Settings_->FillIconSetList();
    ApplyLangTexts();
    Settings_->CenterOnCursorMonitor();
    // The log-on start is put back when it is wanted and missing; nothing is removed here.
    if (Opts_->StartUp && !IsAutostartSet()) SetAutostart(Opts_->StartUp);
    Settings_->BuildLangMenu();
    Initialised_ = true;
}

void TProgram::Launch() {
    bool tray = false;
    for (const std::u16string& arg : App().Arguments()) {
        if (arg == kTraySwitch) {
            tray = true;
            break;
        }
    }
    if (!tray) Settings_->ShowSettings();
    // Until the first period the main thread makes what the first icon shows, so that it need
    // not wait for that. (The connectivity manager is made by the first connectivity pass, after
    // the first icon is in the notification area.)
    Display_->PreparePictures();
}

bool TProgram::Start() noexcept {
    try {
        Initialise();
        if (Terminated_) return false;
        Launch();
        return true;
    } catch (...) {
        ReportException();
        return false;
    }
}

bool TProgram::IsAlreadyRunning() {
    INamedMutex& mutexes = NamedMutex();
    if (MutexHandle other = mutexes.Open(kMutexName)) {
        mutexes.Close(other);
        MutexHandle_ = 0;
        return true;
    }
    MutexHandle_ = mutexes.Create(kMutexName);
    return false;
}

void TProgram::QueryClose(bool& canClose) {
    canClose = Run_.Exiting;
    if (!Run_.Exiting && Settings_) Settings_->HideAndTrimMemory();
}

void TProgram::CloseRequested() {
    bool canClose = true;
    QueryClose(canClose);
    if (!canClose) return;
    if (Settings_) Settings_->HideWindow();
    View_.EndMessageLoop();
}

void TProgram::ExitProgram() {
    Run_.Exiting = true;
    CloseRequested();
}

void TProgram::ShutDown() noexcept {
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
    FreeParts();
}

void TProgram::FreeParts() noexcept {
    Settings_.reset();
    Menus_.reset();
    Intfs_.reset();  // each entry's icon leaves the tray through the display
    Display_.reset();
    Opts_.reset();
    Sets_.reset();
    Connectivity_.reset();
    IpHelper_.reset();  // the timer is gone: nothing reads the table any more
}

void TProgram::EndSession() noexcept {
    // The process may be ended as soon as this returns, so the settings are written now. Nothing is
    // freed here: this may run inside a nested message loop (an error box of the tick, a menu)
    // whose outer frames still use the timer and the interface list. They leave at once because
    // Exiting is set, and the teardown runs after the message loop has ended. Each icon's own
    // window takes its icon out of the notification area when it gets the same message.
    // Nothing is shown from here on: a box would hold up the log-off, and nobody could answer it.
    if (SessionEnded_) return;
    SessionEnded_ = true;
    Run_.Exiting = true;
    View_.EndMessageLoop();
    if (Timer_) {
        try {
            Timer_->SetEnabled(false);
        } catch (...) {
        }
    }
    SessionSaved_ = SaveSettings(false);
}

bool TProgram::SaveSettings(bool report) noexcept {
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

void TProgram::ShowSettingsRequested() {
    if (Settings_) Settings_->ShowForIntf(kAllIntfsKey);
}

void TProgram::MinimiseRequested() {
    if (Settings_) Settings_->HideAndTrimMemory();
}

void TProgram::PanelRecreated() {
    // A restarted shell may have another taskbar. (News of a setting, the display or a DPI reaches
    // FollowTaskbar from every window of the program, through the backend.)
    FollowTaskbar();
}

void TProgram::TrayClicked(TTrayIcon& icon, TMouseButton button, TShiftState shift, int x, int y) {
    if (Menus_) Menus_->QueueTrayClick(icon, button, shift, x, y);
}

void TProgram::TrayActionDue() {
    if (Menus_) Menus_->RunPendingTrayClick();
}

// ---------------------------------------------------------------------------------------------
// Sleep and resume

void TProgram::Suspending() {
    if (Intfs_) Intfs_->Suspending();
}

void TProgram::Resumed() {
    if (Run_.Exiting) return;
    // The interfaces' counters may have been reset, and the time asleep is no period: the rates
    // start afresh from the tables read from now on.
    if (Intfs_) Intfs_->Resumed();
    // A multimedia timer does not always outlive a sleep; arming it anew costs nothing if it did.
    if (Timer_) Timer_->Restart();
}

// ---------------------------------------------------------------------------------------------
// The tick and the texts

void TProgram::ActivityTick(TTickTimer& timer) {
    if (Run_.Exiting) return;  // a tick still queued when the program or the session ends
    // A period that comes before the parts are complete (a message box of the start-up runs its
    // own message loop) is let pass; the next one comes after the start interval.
    if (!Initialised_) return;
    ++TickCount_;
    if (timer.Interval() == kStartInterval) timer.SetInterval(TickPeriod_);
    if (Display_) Display_->Tick();
}

void TProgram::InterfacesChanged() {
    ApplyLangTexts();
    if (Display_) Display_->RefreshIconVisibility();
}

void TProgram::FollowTaskbar() {
    if (!Display_) return;
    ITaskbar& taskbar = Taskbar();
    Display_->SetTaskbar(taskbar.SmallIconSize(), taskbar.LightTheme(), taskbar.PanelPictureSizes());
}

void TProgram::ApplyLangTexts() {
    App().SetTitle(Text(kTextProgramName));
    if (Intfs_) {
        if (TInterfaceEntry* all = Intfs_->Find(kAllIntfsKey)) {
            all->Alias = Text(kTextAllInterfaces);
            all->Description = Text(kTextAllInterfacesDescription);
        }
    }
    if (Settings_) Settings_->ApplyTexts();  // the window's texts, and its interface list refilled
    View_.MenusMayHaveChanged();  // their captions, and the interfaces they list
}

}  // namespace pv
