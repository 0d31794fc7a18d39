#pragma once
// In-memory implementations of the platform services of the spine, for the native unit tests.
// Each is the default service of the native build; tests reach them through the Fake*() accessors
// and reset them with ResetFakes().
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_view.h"
#include "app/settings_controls.h"
#include "netmon/interface_table.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/iphlpapi.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/mmtimer.h"
#include "platform/monitors.h"
#include "platform/named_mutex.h"
#include "platform/system_info.h"
#include "platform/windowing.h"

namespace pv::fake {

class FakeApplication : public IApplication {
public:
    std::u16string Title() const override { return title; }
    void SetTitle(const std::u16string& t) override { title = t; }
    WindowHandle OwnerWindow() const override { return owner; }
    std::u16string ExePath() const override { return exePath; }
    std::vector<std::u16string> Arguments() const override { return arguments; }

    std::u16string title = kDefaultTitle;
    WindowHandle owner = 0x1000;
    std::u16string exePath = u"/opt/pulsivo/Pulsivo.exe";
    std::vector<std::u16string> arguments;
};

class FakeSystemInfo : public ISystemInfo {
public:
    std::uint32_t OsMajorVersion() const override { return osMajor; }
    std::uint32_t NumberOfProcessors() const override { return processors; }
    void TrimWorkingSet() override { ++trims; }

    std::uint32_t osMajor = 10;
    std::uint32_t processors = 4;
    int trims = 0;
};

class FakeNamedMutex : public INamedMutex {
public:
    MutexHandle Open(const std::u16string& name) override;
    MutexHandle Create(const std::u16string& name) override;
    void Close(MutexHandle handle) override;

    std::map<std::u16string, int> existing;  // name -> open handle count
    std::map<MutexHandle, std::u16string> handles;
    MutexHandle next = 0x100;
    bool failCreate = false;
};

class FakeMessageBox : public IMessageBox {
public:
    struct Shown {
        WindowHandle owner;
        std::u16string text, caption;
        std::uint32_t flags;
    };
    int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
             std::uint32_t flags) override {
        shown.push_back({owner, text, caption, flags});
        return 1;
    }
    std::vector<Shown> shown;
};

class FakeMonitors : public IMonitors {
public:
    struct Monitor {
        MonitorHandle handle;
        TMonitorInfo info;
        std::uint32_t dpi = 96;
    };
    bool GetCursorPos(TPoint& pos) override;
    MonitorHandle MonitorFromPoint(TPoint pt) override;
    MonitorHandle MonitorFromWindow(WindowHandle window) override;
    bool MonitorInfo(MonitorHandle monitor, TMonitorInfo& info) override;
    std::uint32_t MonitorDpi(MonitorHandle monitor) override;

    void AddMonitor(MonitorHandle h, TRect bounds, TRect work, std::uint32_t dpi = 96) {
        monitors.push_back({h, {bounds, work}, dpi});
    }

    std::vector<Monitor> monitors;
    TPoint cursor{};
    bool cursorFails = false;
    // Bounds of the window that MonitorFromWindow looks at (set by FakeMainWindowView).
    TRect windowRect{};
    bool infoFails = false;
    std::uint32_t systemDpi = 96;  // answered for an unknown monitor
};

// The main thread's hidden windows (the tray icons' and the timer's) with their handlers, their
// window timers, the ticks posted to them, and the windows brought to the foreground. Tests send
// events to the windows and run the timers.
class FakeWindowing : public IWindowing {
public:
    struct Window {
        HiddenWindowKind kind;
        WindowEventHandler handler;
    };
    struct Timer {
        std::uint32_t interval;
    };
    struct Posted {
        WindowHandle window;
        WindowEvent event;
    };
    WindowHandle CreateHiddenWindow(HiddenWindowKind kind, WindowEventHandler handler) override;
    void DestroyHiddenWindow(WindowHandle window) override { windows.erase(window); }
    bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) override;
    void StopTimer(WindowHandle window, std::uintptr_t id) override { timers.erase({window, id}); }
    bool PostTick(WindowHandle window, std::uintptr_t id) override;
    // Also written to the fake shell's log of what happens around a popup menu.
    bool SetForegroundWindow(WindowHandle window) override;

    // Sends an event to a window's handler now, as the message loop would (errors reported), and
    // returns the system's answer: 1 to a handled query of the session's end, else 0. An event the
    // handler leaves gets the default handling, which destroys a window asked to close.
    std::intptr_t Send(WindowHandle window, const WindowEvent& event);
    // Sends an event to every hidden window, as a broadcast does.
    void Broadcast(const WindowEvent& event);
    // Delivers every posted tick in order, including those posted meanwhile; returns how many.
    int DispatchPosted();
    // One period of every running window timer.
    void TickTimers();
    bool Exists(WindowHandle window) const { return windows.count(window) != 0; }
    // The hidden windows of one kind.
    int Count(HiddenWindowKind kind) const;

    std::map<WindowHandle, Window> windows;
    std::map<std::pair<WindowHandle, std::uintptr_t>, Timer> timers;
    std::deque<Posted> posted;
    std::vector<WindowHandle> foreground;
    WindowHandle next = 0x10000;
    bool failCreateWindow = false;
    int defaultAnswers = 0;
};

class FakeMultimediaTimer : public IMultimediaTimer {
public:
    struct Event {
        std::uint32_t delay, resolution;
        TimerEventCallback callback;
        std::uintptr_t user;
        std::uint32_t flags;
    };
    bool GetDevCaps(std::uint32_t& periodMin, std::uint32_t& periodMax) override {
        periodMin = this->periodMin;
        periodMax = this->periodMax;
        return true;
    }
    void BeginPeriod(std::uint32_t period) override { beginPeriods.push_back(period); }
    void EndPeriod(std::uint32_t period) override { endPeriods.push_back(period); }
    std::uint32_t SetEvent(std::uint32_t delay, std::uint32_t resolution, TimerEventCallback callback,
                           std::uintptr_t user, std::uint32_t flags) override;
    void KillEvent(std::uint32_t id) override {
        armedAtKill.push_back(events.size());
        events.erase(id);
        killed.push_back(id);
    }
    // Runs the event's callback once, as the timer thread would.
    void Fire(std::uint32_t id);
    void FireAll();

    std::uint32_t periodMin = 1;
    std::uint32_t periodMax = 1000000;
    std::map<std::uint32_t, Event> events;
    std::vector<std::uint32_t> killed;
    std::vector<std::size_t> armedAtKill;  // events armed (the killed one included) at each kill
    std::vector<std::uint32_t> beginPeriods, endPeriods;
    std::uint32_t nextId = 1;
    bool failSetEvent = false;
    int setEventCalls = 0;
};

// A clock that moves only when a test moves it (any way it likes: on, by hours, even back).
class FakeClock : public IClock {
public:
    // The time a reset clock starts from: not 0, so that a reading of 0 stands out.
    static constexpr std::uint64_t kStart = 1000000;
    std::uint64_t NowMicroseconds() noexcept override { return now.load(); }
    void AdvanceMs(std::uint64_t ms) { now += ms * 1000; }
    std::atomic<std::uint64_t> now{kStart};
};

// The machine's IP Helper: every library loaded from it reads the same table and counts its calls here.
class FakeIpHelper : public IIpHelper {
public:
    std::unique_ptr<IIpHelperLibrary> Load() override;
    std::uint32_t GetIfTable2(RawIfTable*& table);
    void FreeMibTable(RawIfTable* table);
    std::uint32_t RowCount(const RawIfTable* table);
    void ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row);

    // The machine's interface table as the next GetIfTable2 returns it.
    std::vector<TMibIfRow2> rows;
    std::uint32_t result = 0;
    bool hasGetIfTable2 = true;
    bool hasFreeMibTable = true;
    // Runs inside GetIfTable2 on the calling thread before it answers (a slow system call).
    std::function<void()> duringRead;
    int throwAtRow = -1;  // ReadRow of this row throws (a failed copy)
    int loads = 0, unloads = 0, calls = 0, frees = 0;
    int libraries = 0;  // loaded and not yet released
    std::set<const RawIfTable*> outstanding;  // tables handed out and not yet freed
};

class FakeMainWindowView : public IMainWindowView {
public:
    void HandleNeeded() override {
        ++handleNeeded;
        if (onHandleNeeded) onHandleNeeded();
    }
    WindowHandle Handle() const override { return handle; }
    TRect BoundsRect() const override { return bounds; }
    // Like the real window: the bounds as given, and the DPI of the monitor that then holds it.
    void SetBounds(int left, int top, int width, int height) override;
    std::uint32_t Dpi() const override { return dpi; }
    TSize BoundsSizeAtDpi(std::uint32_t d) const override;
    bool Visible() const override { return visible; }
    bool Minimized() const override { return minimized; }
    void ShowWindow(int command) override;
    void Show() override { visible = true; ++shows; }
    void Hide() override { visible = false; ++hides; }
    void SetCaption(const std::u16string& c) override { caption = c; }
    void MenuChanged(const TMenuItem&) override { ++menuChanges; }
    void EndMessageLoop() override { ++loopEnds; }
    // ---- Settings window and context menu ----
    void ControlsChanged(const TSettingsControls& c) override {
        controls = c;
        ++controlsChanges;
    }
    void PostTrayAction() override { ++trayActionsPosted; }
    bool PrepareMenu() override {
        ++menusPrepared;
        return onPrepareMenu ? onPrepareMenu() : true;
    }
    TMenuItem* TrackMenu(TMenuItem& menu, TPoint at) override {
        ++menusShown;
        menuAt = at;
        return onTrackMenu ? onTrackMenu(menu) : nullptr;
    }
    void CancelMenu() override { ++menuCancels; }
    void MenusMayHaveChanged() override { ++menusRefreshed; }
    // ----

    WindowHandle handle = 0x2000;
    TRect bounds{0, 0, 482, 335};  // BoundsSizeAtDpi(96)
    std::uint32_t dpi = 96;
    bool visible = false;
    bool minimized = false;
    std::u16string caption;
    std::vector<int> showCommands;
    int handleNeeded = 0;
    std::function<void()> onHandleNeeded;  // runs inside HandleNeeded (a message loop there, say)
    int shows = 0, hides = 0, menuChanges = 0, loopEnds = 0, setBounds = 0;
    // ---- Settings window and context menu ----
    TSettingsControls controls;  // as last mirrored
    int controlsChanges = 0;
    int trayActionsPosted = 0;  // posted and not yet delivered (the test delivers them)
    // Plays the user while a menu is open: returns the chosen item (nullptr: dismissed).
    std::function<TMenuItem*(TMenuItem& menu)> onTrackMenu;
    // Plays the messages already waiting before a menu (false: the message loop ends).
    std::function<bool()> onPrepareMenu;
    int menusShown = 0, menuCancels = 0, menusPrepared = 0;
    int menusRefreshed = 0;  // MenusMayHaveChanged calls
    TPoint menuAt{};
    // ----
};

FakeApplication& Application();
FakeSystemInfo& System();
FakeNamedMutex& Mutexes();
FakeMessageBox& Boxes();
FakeMonitors& Screens();
FakeWindowing& Windows();
FakeMultimediaTimer& MmTimer();
FakeIpHelper& IpHelp();
FakeClock& SteadyClock();

// Puts every fake of this header back into its initial state.
void ResetFakes();

// A row of the interface table with a GUID built from a number.
TMibIfRow2 MakeRow(std::uint32_t n, std::u16string alias = u"", std::u16string description = u"");

}  // namespace pv::fake
