#pragma once
// An in-memory notification area: records every shell request with a copy of the record it
// carried, keeps the icons the shell shows, owns the icons' hidden windows (tests send messages
// to them), and plays keyboard, cursor, window timers and popup menus.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/menu.h"
#include "platform/shell_notify.h"

namespace pv::fake {

class FakeShell : public IShellNotify {
public:
    struct Request {
        std::uint32_t operation;
        TNotifyIconData data;
        bool accepted;
        // The tag of the picture data.Icon named at the time of the request; kNoPicture for 0,
        // kDeadPicture for a handle that was not a live icon.
        int iconTag;
    };
    static constexpr int kNoPicture = -1000;
    static constexpr int kDeadPicture = -2000;
    struct Timer {
        std::uint32_t interval;
    };

    bool NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) override;
    std::uint32_t RegisterTaskbarCreated() override {
        ++registrations;
        return kTaskbarCreatedNumber;
    }
    WindowHandle CreateIconWindow(MessageHandler handler) override;
    void DestroyIconWindow(WindowHandle window) override { windows.erase(window); }
    std::intptr_t DefaultAnswer(WindowHandle window, std::uint32_t message, std::uintptr_t, std::intptr_t) override {
        ++defaultAnswers;
        if (message == msg::kClose) windows.erase(window);  // the default answer destroys the window
        return 0;
    }
    TShiftState KeyShift() override { return keys; }
    bool CursorPos(TPoint& pos) override {
        if (cursorFails) return false;
        pos = cursor;
        return true;
    }
    bool StartTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) override;
    void StopTimer(WindowHandle window, std::uintptr_t id) override { timers.erase({window, id}); }
    void SetForegroundWindow(WindowHandle window) override {
        log.push_back("foreground");
        foreground.push_back(window);
    }
    void ProcessMessages() override;
    TMenuItem* TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) override;

    // Sends a message to a hidden window now, as the message loop would (errors reported).
    std::intptr_t Send(WindowHandle window, std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Sends a message to every hidden window, as a broadcast does.
    void Broadcast(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // The shell restarts: every icon it showed is gone, then "TaskbarCreated" is broadcast.
    void RestartTaskbar();
    // One period of every running timer.
    void TickTimers();
    bool WindowExists(WindowHandle window) const { return windows.count(window) != 0; }
    // Requests of one operation, or of every operation.
    int Count(std::uint32_t operation) const;
    int Count() const { return static_cast<int>(requests.size()); }
    const Request& Last() const { return requests.back(); }

    static constexpr std::uint32_t kTaskbarCreatedNumber = 0xC123;

    std::vector<Request> requests;
    // The icons in the notification area now, by (window, id), with their last record.
    struct Shown {
        TNotifyIconData data;
        int iconTag;
    };
    std::map<std::pair<WindowHandle, std::uint32_t>, Shown> shown;
    std::map<WindowHandle, MessageHandler> windows;
    std::map<std::pair<WindowHandle, std::uintptr_t>, Timer> timers;
    WindowHandle next = 0x70000;
    TShiftState keys = 0;
    TPoint cursor{};
    bool cursorFails = false;
    bool failCreateWindow = false;
    bool refuseRequests = false;  // the shell is not running: every request fails
    int registrations = 0;
    int defaultAnswers = 0;
    int processMessages = 0;
    std::vector<WindowHandle> foreground;
    // What happened around a popup, in order ("foreground", "process", "popup").
    std::vector<std::string> log;
    struct Popup {
        TMenuItem* menu;
        WindowHandle owner;
        TPoint at;
    };
    std::vector<Popup> popups;
    // The item the user chooses in the next popup (nullptr: the menu is dismissed).
    std::function<TMenuItem*(TMenuItem&)> choose;
    // Run inside ProcessMessages (what the queue held).
    std::function<void()> pending;
};

FakeShell& Shell();
void ResetTrayFakes();

}  // namespace pv::fake
