// Hidden windows, their timers and posted ticks on Linux, in the default GLib main context of the
// main thread. Only PostTick may be called from another thread: it queues an idle source, which
// GLib allows from any thread and which never waits for the main thread.
#include "platform/windowing.h"

#include <glib.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/linux/hidden_windows.h"

namespace pv {
namespace linuxsys {
namespace {

struct THiddenWindow {
    HiddenWindowKind Kind = HiddenWindowKind::Utility;
    std::shared_ptr<WindowEventHandler> Handler;
    std::map<std::uintptr_t, guint> Timers;  // timer id -> GLib source id
};

// Main thread only.
struct TWindowTable {
    std::map<WindowHandle, THiddenWindow> Windows;  // ordered by handle: the order they were made
    WindowHandle Next = 1;
};

TWindowTable& Windows() {
    static TWindowTable table;
    return table;
}

struct TTimerTarget {
    WindowHandle Window;
    std::uintptr_t Id;
};

gboolean OnTimer(gpointer data) {
    const auto* target = static_cast<const TTimerTarget*>(data);
    DeliverWindowEvent(target->Window, WindowEvent::Tick(target->Id));
    return G_SOURCE_CONTINUE;
}

gboolean OnPostedTick(gpointer data) {
    const auto* target = static_cast<const TTimerTarget*>(data);
    DeliverWindowEvent(target->Window, WindowEvent::Tick(target->Id));
    return G_SOURCE_REMOVE;
}

void FreeTarget(gpointer data) { delete static_cast<TTimerTarget*>(data); }

class LinuxWindowing : public IWindowing {
public:
    WindowHandle CreateHiddenWindow(HiddenWindowKind kind, WindowEventHandler handler) override {
        TWindowTable& t = Windows();
        const WindowHandle handle = t.Next++;
        t.Windows.emplace(handle, THiddenWindow{kind, std::make_shared<WindowEventHandler>(std::move(handler)), {}});
        return handle;
    }
    void DestroyHiddenWindow(WindowHandle window) override {
        TWindowTable& t = Windows();
        const auto it = t.Windows.find(window);
        if (it == t.Windows.end()) return;
        for (const auto& [id, source] : it->second.Timers) g_source_remove(source);
        t.Windows.erase(it);
    }
    bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) override {
        TWindowTable& t = Windows();
        const auto it = t.Windows.find(window);
        if (it == t.Windows.end()) return false;
        // Starting a running timer again restarts it with the new interval, as on Windows.
        if (const auto timer = it->second.Timers.find(id); timer != it->second.Timers.end()) {
            g_source_remove(timer->second);
            it->second.Timers.erase(timer);
        }
        const guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, intervalMs == 0 ? 1 : intervalMs, OnTimer,
                                                new TTimerTarget{window, id}, FreeTarget);
        it->second.Timers.emplace(id, source);
        return true;
    }
    void StopTimer(WindowHandle window, std::uintptr_t id) override {
        TWindowTable& t = Windows();
        const auto it = t.Windows.find(window);
        if (it == t.Windows.end()) return;
        if (const auto timer = it->second.Timers.find(id); timer != it->second.Timers.end()) {
            g_source_remove(timer->second);
            it->second.Timers.erase(timer);
        }
    }
    bool PostTick(WindowHandle window, std::uintptr_t id) override {
        if (window == 0) return false;
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, OnPostedTick, new TTimerTarget{window, id}, FreeTarget);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
        return true;
    }
    // The panel's host decides what is in front; a menu over dbusmenu needs no foreground window.
    bool SetForegroundWindow(WindowHandle window) override { return window != 0; }
};

}  // namespace

bool DeliverWindowEvent(WindowHandle window, const WindowEvent& event) {
    std::shared_ptr<WindowEventHandler> handler;
    {
        TWindowTable& t = Windows();
        const auto it = t.Windows.find(window);
        if (it == t.Windows.end() || !it->second.Handler || !*it->second.Handler) return false;
        handler = it->second.Handler;  // alive while it runs, even if it destroys its window
    }
    try {
        return (*handler)(event);
    } catch (...) {
        ReportException();
        return true;
    }
}

void BroadcastWindowEvent(HiddenWindowKind kind, const WindowEvent& event) {
    std::vector<WindowHandle> targets;
    for (const auto& [handle, window] : Windows().Windows)
        if (window.Kind == kind) targets.push_back(handle);
    for (const WindowHandle handle : targets) DeliverWindowEvent(handle, event);
}

std::size_t HiddenWindowCount() { return Windows().Windows.size(); }

}  // namespace linuxsys

template <> IWindowing& DefaultService<IWindowing>() {
    static linuxsys::LinuxWindowing s;
    return s;
}

}  // namespace pv
