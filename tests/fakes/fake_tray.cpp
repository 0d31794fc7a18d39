/*
 * Supplies the notification-area and taskbar fakes as default services through function-local
 * statics that ResetTrayFakes replaces. NotifyIcon keeps the shown icons keyed by window and id
 * and records every request, accepted or not. RestartTaskbar empties the shown set and broadcasts
 * through the fake windowing, where the icons' handlers live.
 */
#include "fakes/fake_tray.h"

#include "fakes/fake_icons.h"
#include "fakes/fake_platform.h"

namespace pv {

template <> IShellNotify& DefaultService<IShellNotify>() { return fake::Shell(); }
template <> ITaskbar& DefaultService<ITaskbar>() { return fake::TaskbarFake(); }

namespace fake {

FakeShell& Shell() {
    static FakeShell s;
    return s;
}

FakeTaskbar& TaskbarFake() {
    static FakeTaskbar s;
    return s;
}

void ResetTrayFakes() {
    Shell() = FakeShell{};
    TaskbarFake() = FakeTaskbar{};
}

// The picture tag is read now, so the record keeps it even if the icon dies later. All requests
// fail while refused or with window 0. Add fails on a shown key, Modify and Delete on a missing
// one, and any other operation fails.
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
    if (duringRequest) {
        // Taken out and cleared before it runs, so it runs once, and a request it makes itself
        // does not run it again.
        auto run = std::move(duringRequest);
        duringRequest = nullptr;
        run();
    }
    return ok;
}

void FakeShell::ProcessMessages() {
    ++processMessages;
    log.push_back("process");
    if (pending) {
        // A one-shot, cleared before running so a nested ProcessMessages finds nothing pending.
        auto run = std::move(pending);
        pending = nullptr;
        run();
    }
}

TMenuItem* FakeShell::TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) {
    log.push_back("popup");
    popups.push_back({&menu, owner, at});
    // choose stays set and answers every later popup too.
    return choose ? choose(menu) : nullptr;
}

void FakeShell::RestartTaskbar() {
    // Cleared first, so handlers answering the broadcast can add their icons again.
    shown.clear();
    Windows().Broadcast(WindowEvent::Of(WindowEventKind::TaskbarCreated));
}

int FakeShell::Count(std::uint32_t operation) const {
    int n = 0;
    for (const Request& r : requests)
        if (r.operation == operation) ++n;
    return n;
}

}  // namespace fake
}  // namespace pv
