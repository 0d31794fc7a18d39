#include "fakes/fake_tray.h"

#include "fakes/fake_icons.h"
#include "platform/errors.h"

namespace pv {

template <> IShellNotify& DefaultService<IShellNotify>() { return fake::Shell(); }

namespace fake {

FakeShell& Shell() {
    static FakeShell s;
    return s;
}

void ResetTrayFakes() { Shell() = FakeShell{}; }

bool FakeShell::NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) {
    const auto key = std::make_pair(data.Wnd, data.ID);
    int tag = kNoPicture;
    if (data.Icon != 0) {
        const FakePicture* p = IconStore().Picture(data.Icon);
        tag = p != nullptr ? p->tag : kDeadPicture;
    }
    bool ok = !refuseRequests && data.Wnd != 0;
    if (ok) {
        switch (operation) {
        case shell::kNimAdd:
            ok = shown.count(key) == 0;
            if (ok) shown[key] = {data, tag};
            break;
        case shell::kNimModify:
            ok = shown.count(key) != 0;
            if (ok) shown[key] = {data, tag};
            break;
        case shell::kNimDelete:
            ok = shown.erase(key) != 0;
            break;
        default:
            ok = false;
        }
    }
    requests.push_back({operation, data, ok, tag});
    return ok;
}

WindowHandle FakeShell::CreateIconWindow(MessageHandler handler) {
    if (failCreateWindow) return 0;
    const WindowHandle h = next++;
    windows[h] = std::move(handler);
    return h;
}

bool FakeShell::StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) {
    if (!WindowExists(window) || intervalMs == 0) return false;
    timers[{window, id}] = Timer{intervalMs};
    return true;
}

void FakeShell::ProcessMessages() {
    ++processMessages;
    log.push_back("process");
    if (pending) {
        auto run = std::move(pending);
        pending = nullptr;
        run();
    }
}

TMenuItem* FakeShell::TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) {
    log.push_back("popup");
    popups.push_back({&menu, owner, at});
    return choose ? choose(menu) : nullptr;
}

std::intptr_t FakeShell::Send(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    auto it = windows.find(window);
    if (it == windows.end()) return 0;
    MessageHandler handler = it->second;  // the handler may free its window
    try {
        return handler(message, wParam, lParam);
    } catch (...) {
        ReportException();
        return 0;
    }
}

void FakeShell::Broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::vector<WindowHandle> all;
    for (auto& [w, h] : windows) all.push_back(w);
    for (WindowHandle w : all) Send(w, message, wParam, lParam);
}

void FakeShell::RestartTaskbar() {
    shown.clear();
    Broadcast(kTaskbarCreatedNumber);
}

void FakeShell::TickTimers() {
    std::vector<std::pair<WindowHandle, std::uintptr_t>> due;
    for (auto& [key, t] : timers) due.push_back(key);
    for (auto& [w, id] : due)
        if (timers.count({w, id}) != 0) Send(w, msg::kTimer, id, 0);
}

int FakeShell::Count(std::uint32_t operation) const {
    int n = 0;
    for (const Request& r : requests)
        if (r.operation == operation) ++n;
    return n;
}

}  // namespace fake
}  // namespace pv
