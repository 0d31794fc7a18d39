#pragma once
// TProgram: the program's lifetime. It owns the program's parts, starts them in a fixed order and
// wires them to each other, keeps the program alive in the notification area, answers the events
// that concern the whole program, and tears everything down in order.
#include <cstdint>
#include <memory>

#include "app/main_window_view.h"
#include "app/run_state.h"
#include "app/settings_form.h"
#include "app/tray_display.h"
#include "app/tray_menus.h"
#include "iconsets/icon_sets.h"
#include "netmon/connectivity_map.h"
#include "netmon/interface_list.h"
#include "netmon/interface_table.h"
#include "platform/icons.h"
#include "platform/named_mutex.h"
#include "platform/types.h"
#include "settings/options.h"
#include "settings/text_ids.h"
#include "timing/tick_timer.h"

namespace pv {

inline constexpr char16_t kMutexName[] = u"Pulsivo";
inline constexpr char16_t kTraySwitch[] = u"/tray";
inline constexpr std::uint32_t kStartInterval = 100;

// Steady tick period by processor count.
std::uint32_t TickPeriodFor(std::uint32_t processors);

class TProgram {
public:
    explicit TProgram(IMainWindowView& view);
    ~TProgram() noexcept;
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Start-up and lifetime. Initialise checks the system and the instance, starts the clock (its
    // first period comes after the start interval) and makes the parts; Launch shows the settings
    // window unless started with "/tray", and makes ahead what the first period will show.
    void Initialise();
    bool Terminated() const { return Terminated_; }  // the start-up ended (version or instance check)
    void Launch();
    // Initialise, then Launch unless the start-up ended; an exception of either is reported
    // (ReportException) and ends the start-up in order. True when the program runs on.
    bool Start() noexcept;
    void ShutDown() noexcept;
    void QueryClose(bool& canClose);
    void ExitProgram();
    bool IsAlreadyRunning();

    // The events of the system, as the backend decodes them.
    // Another program asks for the settings window (of the all-interfaces entry).
    void ShowSettingsRequested();
    // A request to close the main window (its close button, Alt+F4, a close message, or ExitProgram).
    void CloseRequested();
    // The settings window is to be minimised (or closed from its window menu): it is hidden.
    void MinimiseRequested();
    // The session is about to end: true lets it end (the settings are written when it does).
    bool SessionEnding() const { return true; }
    // The session ends: the settings are written before this returns.
    void EndSession() noexcept;
    // The panel that shows the tray icons was made anew (a restarted shell): its taskbar may differ.
    void PanelRecreated();
    // A click on a tray icon: it waits until TrayActionDue, outside the icon's own event.
    void TrayClicked(TTrayIcon& icon, TMouseButton button, TShiftState shift, int x, int y);
    // The backend's answer to the view's PostTrayAction: the newest waiting click runs.
    void TrayActionDue();

    // The computer is about to sleep, and has resumed (the resume may come twice: once for every
    // wake-up, once more when the user is there).
    void Suspending();
    void Resumed();

    // The timer's tick: the first one switches to the steady period; each one updates the tray.
    void ActivityTick(TTickTimer& timer);
    // The list of interfaces changed: texts, the settings window's list and the tray follow it.
    void InterfacesChanged();
    // Every text in the current language.
    void ApplyLangTexts();
    // The taskbar's icon size or colour mode may have changed (a setting, the display, a DPI: the
    // colour mode comes as "ImmersiveColorSet", several times per switch): they are read again and
    // the tray follows a change. The backends call this whichever window of the program the news reaches.
    void FollowTaskbar();

    // The parts; null before Initialise, after a start-up that ended, and after ShutDown.
    TOptions* Opts() const { return Opts_.get(); }
    TIconSets* Sets() const { return Sets_.get(); }
    TInterfaceList* Intfs() const { return Intfs_.get(); }
    TTrayDisplay* Display() const { return Display_.get(); }
    TTrayMenus* Menus() const { return Menus_.get(); }
    TSettingsForm* Settings() const { return Settings_.get(); }
    TTickTimer* Timer() const { return Timer_.get(); }
    // What the timer thread and the sampling pass share, and what they reach the system through.
    TTableSnapshot& TableSnapshot() { return Snapshot_; }
    TConnectivityMap* ConnectivityMap() const { return Connectivity_.get(); }
    const TIpHelperBinding* IpHelperBinding() const { return IpHelper_.get(); }
    std::uint32_t TickPeriod() const { return TickPeriod_; }
    std::uint64_t TickCount() const { return TickCount_; }
    bool Exiting() const { return Run_.Exiting; }
    MutexHandle Mutex() const { return MutexHandle_; }

private:
    // The text of `id` in the chosen language.
    std::u16string Text(TTextId id) const;
    // Writes both settings files; true when both were written.
    bool SaveSettings(bool report) noexcept;
    // Frees the parts in order: the icons leave the tray before what they show goes.
    void FreeParts() noexcept;

    IMainWindowView& View_;
    TRunState Run_;
    // The table the timer hands over to the sampling pass: made before the parts, freed after them.
    TTableSnapshot Snapshot_;
    std::unique_ptr<TIpHelperBinding> IpHelper_;
    std::unique_ptr<TConnectivityMap> Connectivity_;
    std::unique_ptr<TOptions> Opts_;
    std::unique_ptr<TIconSets> Sets_;
    std::unique_ptr<TInterfaceList> Intfs_;
    std::unique_ptr<TTrayDisplay> Display_;
    std::unique_ptr<TTrayMenus> Menus_;
    std::unique_ptr<TSettingsForm> Settings_;
    std::unique_ptr<TTickTimer> Timer_;
    std::uint32_t TickPeriod_ = 0;
    std::uint64_t TickCount_ = 0;
    bool Terminated_ = false;
    bool Initialised_ = false;  // every part is made: periods are handled
    bool Destroyed_ = false;
    bool SessionEnded_ = false;  // EndSession ran: the session ends
    bool SessionSaved_ = false;  // and both settings files were written then
    MutexHandle MutexHandle_ = 0;
};

}  // namespace pv
