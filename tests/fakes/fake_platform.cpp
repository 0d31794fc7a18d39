/*
 * Implements the in-memory platform services for the native tests. Each fake is a function-local
 * static handed out as the build's default service, and ResetFakes puts every one back to its
 * initial state. Named mutexes keep an open-handle count per name. Monitors pick the screen
 * holding a point, or else the nearest one. Windowing delivers events synchronously to stored
 * handlers, and the multimedia timer fires callbacks only when a test asks. The IP Helper hands
 * out heap copies of its rows and tracks them until freed. SetBounds on the view moves
 * Screens().windowRect, which ties the view's DPI to the fake monitors.
 */
#include "fakes/fake_platform.h"

#include <memory>

#include "fakes/fake_files.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_tray.h"
#include "platform/errors.h"

namespace pv {

// Each specialization routes the production lookup of a service to the matching fake, so code
// under test reaches the fakes without being handed them.
template <> IApplication& DefaultService<IApplication>() { return fake::Application(); }
template <> ISystemInfo& DefaultService<ISystemInfo>() { return fake::System(); }
template <> INamedMutex& DefaultService<INamedMutex>() { return fake::Mutexes(); }
template <> IMessageBox& DefaultService<IMessageBox>() { return fake::Boxes(); }
template <> IMonitors& DefaultService<IMonitors>() { return fake::Screens(); }
template <> IWindowing& DefaultService<IWindowing>() { return fake::Windows(); }
template <> IMultimediaTimer& DefaultService<IMultimediaTimer>() { return fake::MmTimer(); }
template <> IIpHelper& DefaultService<IIpHelper>() { return fake::IpHelp(); }
template <> IClock& DefaultService<IClock>() { return fake::SteadyClock(); }

// A table handed out by the fake GetIfTable2: a copy of the rows at that moment.
struct RawIfTable {
    // Held by value, so later edits to FakeIpHelper::rows leave a table already handed out
    // unchanged.
    std::vector<TMibIfRow2> rows;
};

namespace fake {

// Every accessor returns one static, created on first use and shared by all tests until ResetFakes
// assigns a fresh object.
FakeApplication& Application() {
    static FakeApplication s;
    return s;
}
FakeSystemInfo& System() {
    static FakeSystemInfo s;
    return s;
}
FakeNamedMutex& Mutexes() {
    static FakeNamedMutex s;
    return s;
}
FakeMessageBox& Boxes() {
    static FakeMessageBox s;
    return s;
}
FakeMonitors& Screens() {
    static FakeMonitors s;
    return s;
}
FakeWindowing& Windows() {
    static FakeWindowing s;
    return s;
}
FakeMultimediaTimer& MmTimer() {
    static FakeMultimediaTimer s;
    return s;
}
FakeIpHelper& IpHelp() {
    static FakeIpHelper s;
    return s;
}
FakeClock& SteadyClock() {
    static FakeClock s;
    return s;
}

// Outstanding IP tables are deleted before the IP Helper is replaced, because the fresh object's
// empty set would drop those pointers. The clock only has its time reset, since its std::atomic
// member cannot be copy-assigned.
void ResetFakes() {
    Application() = FakeApplication{};
    System() = FakeSystemInfo{};
    Mutexes() = FakeNamedMutex{};
    Boxes() = FakeMessageBox{};
    Screens() = FakeMonitors{};
    Windows() = FakeWindowing{};
    MmTimer() = FakeMultimediaTimer{};
    for (const RawIfTable* t : IpHelp().outstanding) delete t;
    IpHelp() = FakeIpHelper{};
    SteadyClock().now = FakeClock::kStart;
    Disk() = FakeFiles{};
    UserLocale() = FakeLocale{};
}

// Fails with 0 for an unknown name or one whose handles are all closed; otherwise counts one more
// handle and records its name.
MutexHandle FakeNamedMutex::Open(const std::u16string& name) {
    auto it = existing.find(name);
    if (it == existing.end() || it->second == 0) return 0;
    ++it->second;
    handles[next] = name;
    return next++;
}

// Creating a name that already exists just adds another handle to its count.
MutexHandle FakeNamedMutex::Create(const std::u16string& name) {
    if (failCreate) return 0;
    ++existing[name];
    handles[next] = name;
    return next++;
}

// An unknown or already closed handle is ignored. A name whose count drops to 0 stays in existing,
// so a later Open of it fails.
void FakeNamedMutex::Close(MutexHandle handle) {
    auto it = handles.find(handle);
    if (it == handles.end()) return;
    --existing[it->second];
    handles.erase(it);
}

namespace {
// Half-open bounds: the Right column and the Bottom row lie outside.
bool Inside(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }
// Squared distance to the nearest inside pixel: with Left 0 and Right 100, X 100 gives dx 1 (the
// last inside column is 99), and X -5 gives dx 5.
long long Distance(const TRect& r, TPoint p) {
    long long dx = p.X < r.Left ? r.Left - p.X : (p.X >= r.Right ? p.X - r.Right + 1 : 0);
    long long dy = p.Y < r.Top ? r.Top - p.Y : (p.Y >= r.Bottom ? p.Y - r.Bottom + 1 : 0);
    return dx * dx + dy * dy;
}
}  // namespace

bool FakeMonitors::GetCursorPos(TPoint& pos) {
    if (cursorFails) return false;
    pos = cursor;
    return true;
}

// The first monitor containing the point wins. Otherwise the nearest wins, with the earlier
// monitor kept on a tie because the comparison is strict. With no monitors the result is 0.
MonitorHandle FakeMonitors::MonitorFromPoint(TPoint pt) {
    MonitorHandle best = 0;
    long long bestDistance = -1;
    for (const Monitor& m : monitors) {
        if (Inside(m.info.Bounds, pt)) return m.handle;
        long long d = Distance(m.info.Bounds, pt);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = m.handle;
        }
    }
    return best;
}

// The handle is ignored; the monitor is the one holding the centre of windowRect.
MonitorHandle FakeMonitors::MonitorFromWindow(WindowHandle) {
    const TPoint centre{windowRect.Left + windowRect.Width() / 2, windowRect.Top + windowRect.Height() / 2};
    return MonitorFromPoint(centre);
}

std::uint32_t FakeMonitors::MonitorDpi(MonitorHandle monitor) {
    for (const Monitor& m : monitors)
        if (m.handle == monitor) return m.dpi;
    return systemDpi;
}

// An unknown handle returns false and leaves info untouched.
bool FakeMonitors::MonitorInfo(MonitorHandle monitor, TMonitorInfo& info) {
    if (infoFails) return false;
    for (const Monitor& m : monitors)
        if (m.handle == monitor) {
            info = m.info;
            return true;
        }
    return false;
}

// Handles count up from next, so 0 is free to mean failure.
WindowHandle FakeWindowing::CreateHiddenWindow(HiddenWindowKind kind, WindowEventHandler handler) {
    if (failCreateWindow) return 0;
    const WindowHandle h = next++;
    windows[h] = {kind, std::move(handler)};
    return h;
}

// Starting a running (window, id) again replaces its interval.
bool FakeWindowing::StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) {
    if (!Exists(window) || intervalMs == 0) return false;
    timers[{window, id}] = Timer{intervalMs};
    return true;
}

// The tick is only queued; it reaches the handler in DispatchPosted.
bool FakeWindowing::PostTick(WindowHandle window, std::uintptr_t id) {
    if (!Exists(window)) return false;
    posted.push_back({window, WindowEvent::Tick(id)});
    return true;
}

// Logged in the shell's log so tests can check its order against "process" and "popup".
bool FakeWindowing::SetForegroundWindow(WindowHandle window) {
    Shell().log.push_back("foreground");
    foreground.push_back(window);
    return true;
}

std::intptr_t FakeWindowing::Send(WindowHandle window, const WindowEvent& event) {
    auto it = windows.find(window);
    if (it == windows.end()) return 0;
    WindowEventHandler handler = it->second.handler;  // the handler may free its window
    try {
        // A handled event answers 1 only to QueryEndSession. A throwing handler is reported and
        // answered 0, without default handling.
        if (handler(event)) return event.Kind == WindowEventKind::QueryEndSession ? 1 : 0;
    } catch (...) {
        ReportException();
        return 0;
    }
    ++defaultAnswers;
    if (event.Kind == WindowEventKind::CloseRequest) windows.erase(window);  // the default destroys it
    return 0;
}

// Handles are copied first because a handler may create or destroy windows; Send skips any window
// destroyed meanwhile.
void FakeWindowing::Broadcast(const WindowEvent& event) {
    std::vector<WindowHandle> all;
    for (auto& [w, window] : windows) all.push_back(w);
    for (WindowHandle w : all) Send(w, event);
}

// The front is copied out before popping, so a handler can post while it runs. Ticks posted during
// dispatch are delivered in the same call and counted.
int FakeWindowing::DispatchPosted() {
    int n = 0;
    while (!posted.empty()) {
        Posted p = posted.front();
        posted.pop_front();
        Send(p.window, p.event);
        ++n;
    }
    return n;
}

// Keys are copied first and checked again before each send, so a timer stopped earlier in the
// round does not fire. A timer started during the round waits for the next call. Intervals are
// ignored: each timer gets one tick per call.
void FakeWindowing::TickTimers() {
    std::vector<std::pair<WindowHandle, std::uintptr_t>> due;
    for (auto& [key, t] : timers) due.push_back(key);
    for (auto& [w, id] : due)
        if (timers.count({w, id}) != 0) Send(w, WindowEvent::Tick(id));
}

int FakeWindowing::Count(HiddenWindowKind kind) const {
    int n = 0;
    for (const auto& [w, window] : windows)
        if (window.kind == kind) ++n;
    return n;
}

// Every call is counted, failed ones too. Ids start at 1, so 0 marks failure.
std::uint32_t FakeMultimediaTimer::SetEvent(std::uint32_t delay, std::uint32_t resolution,
                                            TimerEventCallback callback, std::uintptr_t user, std::uint32_t flags) {
    ++setEventCalls;
    if (failSetEvent) return 0;
    const std::uint32_t id = nextId++;
    events[id] = {delay, resolution, callback, user, flags};
    return id;
}

// An unknown or killed id does nothing. The event stays armed after firing.
void FakeMultimediaTimer::Fire(std::uint32_t id) {
    auto it = events.find(id);
    if (it == events.end()) return;
    it->second.callback(id, it->second.user);
}

// Ids are copied first so a callback may kill events; Fire skips those.
void FakeMultimediaTimer::FireAll() {
    std::vector<std::uint32_t> ids;
    for (auto& [id, e] : events) ids.push_back(id);
    for (std::uint32_t id : ids) Fire(id);
}

namespace {

// One load of the fake library: the entry points the machine has, each call answered by the machine.
class FakeIpHelperLibrary : public IIpHelperLibrary {
public:
    // Which entry points exist is fixed at load, so changing hasGetIfTable2 afterwards affects
    // only later loads.
    explicit FakeIpHelperLibrary(FakeIpHelper& machine)
        : Machine_(machine), GetIfTable2_(machine.hasGetIfTable2), FreeMibTable_(machine.hasFreeMibTable) {
        ++Machine_.loads;
        ++Machine_.libraries;
    }
    ~FakeIpHelperLibrary() override {
        ++Machine_.unloads;
        --Machine_.libraries;
    }
    FakeIpHelperLibrary(const FakeIpHelperLibrary&) = delete;
    FakeIpHelperLibrary& operator=(const FakeIpHelperLibrary&) = delete;

    bool HasGetIfTable2() const override { return GetIfTable2_; }
    bool HasFreeMibTable() const override { return FreeMibTable_; }
    // Every call goes to the machine, so all loaded libraries share one table and one set of
    // counters.
    std::uint32_t GetIfTable2(RawIfTable*& table) override { return Machine_.GetIfTable2(table); }
    void FreeMibTable(RawIfTable* table) override { Machine_.FreeMibTable(table); }
    std::uint32_t RowCount(const RawIfTable* table) override { return Machine_.RowCount(table); }
    void ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row) override {
        Machine_.ReadRow(table, index, row);
    }

private:
    FakeIpHelper& Machine_;
    const bool GetIfTable2_;
    const bool FreeMibTable_;
};

}  // namespace

std::unique_ptr<IIpHelperLibrary> FakeIpHelper::Load() { return std::make_unique<FakeIpHelperLibrary>(*this); }

// duringRead runs before result is checked, so a hook can change result or rows for this very
// call. A nonzero result leaves table untouched. On success the caller gets a new copy, tracked in
// outstanding.
std::uint32_t FakeIpHelper::GetIfTable2(RawIfTable*& table) {
    ++calls;
    if (duringRead) duringRead();
    if (result != 0) return result;
    auto* t = new RawIfTable{rows};
    outstanding.insert(t);
    table = t;
    return 0;
}

// Every call is counted. Only a table still outstanding is deleted, so a repeated or unknown
// pointer is only counted.
void FakeIpHelper::FreeMibTable(RawIfTable* table) {
    ++frees;
    if (outstanding.erase(table) != 0) delete table;
}

std::uint32_t FakeIpHelper::RowCount(const RawIfTable* table) {
    return static_cast<std::uint32_t>(table->rows.size());
}

void FakeIpHelper::ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row) {
    if (static_cast<int>(index) == throwAtRow) throw std::runtime_error("row copy failed");
    // at() throws std::out_of_range for an index past the row count.
    row = table->rows.at(index);
}

// DPI follows the monitor only when MonitorFromWindow finds one; with no monitors dpi keeps its
// value.
void FakeMainWindowView::SetBounds(int left, int top, int width, int height) {
    bounds = {left, top, left + width, top + height};
    Screens().windowRect = bounds;
    ++setBounds;
    if (const MonitorHandle m = Screens().MonitorFromWindow(handle)) dpi = Screens().MonitorDpi(m);
}

TSize FakeMainWindowView::BoundsSizeAtDpi(std::uint32_t d) const {
    // The design client area of 466 x 277 and, at 96 DPI, a frame and menu bar of 16 x 58 pixels,
    // each scaled on its own as Windows rounds them.
    const int dpi = static_cast<int>(d);
    // At 96 DPI this gives 466 + 16 = 482 by 277 + 58 = 335, the view's default bounds.
    return {ScaleByDpi(466, dpi) + ScaleByDpi(16, dpi), ScaleByDpi(277, dpi) + ScaleByDpi(58, dpi)};
}

// Every command is recorded; only kHide and kRestore change state.
void FakeMainWindowView::ShowWindow(int command) {
    showCommands.push_back(command);
    if (command == sw::kHide) visible = false;
    if (command == sw::kRestore) minimized = false;
}

// The GUID varies only in Data1 and the last byte of Data4: n 3 gives Data1 0xA0000003 and last
// byte 0x03. Numbers 256 apart therefore share that last byte.
TMibIfRow2 MakeRow(std::uint32_t n, std::u16string alias, std::u16string description) {
    TMibIfRow2 row;
    row.InterfaceGuid.Data1 = 0xA0000000u + n;
    row.InterfaceGuid.Data2 = 0x1234;
    row.InterfaceGuid.Data3 = 0x5678;
    row.InterfaceGuid.Data4 = {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, static_cast<std::uint8_t>(n & 0xFF)};
    SetIfString(row.Alias, alias);
    SetIfString(row.Description, description);
    row.Type = 6;
    row.InterfaceAndOperStatusFlags = kIfFlagHardwareInterface;
    row.OperStatus = kIfOperStatusUp;
    row.MediaConnectState = 1;
    row.ReceiveLinkSpeed = 1000000000ull;
    return row;
}

}  // namespace fake
}  // namespace pv
