#pragma once
// One StatusNotifierItem object on its own bus connection: its published values, the object's
// method and property handlers, and the change signals. Used by the service only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/dbus_menu.h"
#include "platform/linux/glib_handles.h"
#include "platform/linux/panel_icon.h"
#include "platform/linux/status_notifier.h"

namespace pv::sni {

struct TItem {
    std::uint32_t Icon = 0;
    std::string BusName;
    std::string Id;
    glib::TConnection Connection;
    guint Registration = 0;
    // The item's menu, when the handlers take menus; goes before the connection does.
    std::unique_ptr<linuxsys::TDbusMenu> Menu;
    // Set while the item is shown; cleared when it is being taken down, after which the bus gets
    // errors for methods and the handlers are never called.
    const TPanelHandlers* Handlers = nullptr;

    // The values as given, and as published.
    std::vector<TPicture> Pictures;
    std::u16string Tip;
    glib::TVariant Pixmaps;
    glib::TVariant ToolTip;
    std::string Title;
    std::string Body;
    TItemStatus Status = TItemStatus::Active;

    // The registration with the watcher: the call in flight, and the timer of the next attempt.
    glib::TCancellable Registering;
    GSource* RetryTimer = nullptr;
    int Attempts = 0;
};
using TItemPtr = std::shared_ptr<TItem>;

// Puts the item's object at kItemPath on its connection; false with the error set otherwise.
bool ExportItem(const TItemPtr& item, GError** error);
// Removes the object (pending calls get errors from then on) and stops the registration.
void WithdrawItem(TItem& item);
// Cancels the registration call in flight and the timer of the next attempt.
void StopRegistering(TItem& item);

// Takes the content's values; with `signal` sends the change signal of every value that differs.
void ApplyContent(TItem& item, const TPanelIcon& content, bool signal);

}  // namespace pv::sni
