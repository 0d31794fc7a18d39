#pragma once
// An in-memory notification area: records every shell request with a copy of the record it
// carried, keeps the icons the shell shows, and plays the keyboard, the message queue and popup
// menus. The icons' hidden windows and their timers are the fake windowing service's
// (fakes/fake_platform.h), the cursor the fake monitors'.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/menu.h"
#include "platform/shell_notify.h"
#include "platform/taskbar.h"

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

    bool NotifyIcon(std::uint32_t operation, const TNotifyIconData& data) override;
    std::uint32_t RegisterTaskbarCreated() override {
        ++registrations;
        return kTaskbarCreatedNumber;
    }
    TShiftState KeyShift() override { return keys; }
    void ProcessMessages() override;
    TMenuItem* TrackPopupMenu(TMenuItem& menu, WindowHandle owner, TPoint at) override;

    // The shell restarts: every icon it showed is gone, then "TaskbarCreated" is broadcast.
    void RestartTaskbar();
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
    TShiftState keys = 0;
    bool refuseRequests = false;  // the shell is not running: every request fails
    int registrations = 0;
    int processMessages = 0;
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
    // Run inside the next request, after it took effect (what the system dispatches while the
    // program waits for the shell's answer).
    std::function<void()> duringRequest;
};

FakeShell& Shell();
// The taskbar: its small-icon size by DPI (the system's rule: 16 at 96, scaled and rounded), the
// DPI of its monitor, and its colour mode. Counts how often each was read.
class FakeTaskbar : public ITaskbar {
public:
    int SmallIconSize() override {
        ++sizeReads;
        return SmallIconSizeForDpi(dpi);
    }
    int SmallIconSizeForDpi(std::uint32_t value) override {
        return static_cast<int>((16u * value + 48u) / 96u);
    }
    bool LightTheme() override {
        ++themeReads;
        return light;
    }

    std::uint32_t dpi = 96;
    bool light = false;
    int sizeReads = 0;
    int themeReads = 0;
};
FakeTaskbar& TaskbarFake();

void ResetTrayFakes();

}  // namespace pv::fake
