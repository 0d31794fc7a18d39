#include "platform/linux/status_notifier.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>

#include "platform/errors.h"
#include "platform/linux/dbus_names.h"
#include "platform/linux/status_notifier_item.h"

namespace pv::sni {
namespace {

constexpr char kItemNamePrefix[] = "org.kde.StatusNotifierItem-";
constexpr char kRegisterMethod[] = "RegisterStatusNotifierItem";
using dbus::kRequestNameDoNotQueue;
using dbus::kRequestNamePrimaryOwner;
// Calls to the bus daemon and the watcher: a local bus answers in microseconds; a watcher that
// hangs must not keep an item unregistered for long.
constexpr gint kBusCallTimeoutMs = 2000;
// Some watchers own their name a moment before their object answers: retry a refused
// registration after 100 ms, doubling, for about six seconds in all.
constexpr guint kFirstRetryDelayMs = 100;
constexpr int kMaxRegistrationAttempts = 7;

// The number in item names, unique in the process so that a name a closed connection still
// holds for a moment is never asked for again.
std::atomic<unsigned> nextItemNumber{1};

void WriteToStandardError(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

std::string ErrorText(const GError* error) { return error != nullptr ? error->message : "unknown error"; }

// Closes the connection once the messages queued on it are out (a close alone drops them: the
// answer to the Activate whose handler removed the icon would never reach the host). The bus then
// drops the item's name, which tells the hosts.
void CloseConnection(glib::TConnection connection) {
    if (!connection) return;
    GDBusConnection* raw = connection.release();  // the flush's callback owns it now
    g_dbus_connection_flush(
        raw, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            glib::TConnection flushed(G_DBUS_CONNECTION(source));
            g_dbus_connection_flush_finish(flushed.get(), result, nullptr);
            g_dbus_connection_close(flushed.get(), nullptr, nullptr, nullptr);
        },
        nullptr);
}

}  // namespace

struct TStatusNotifierService::TImpl {
    TPanelHandlers Handlers;
    TReport Report;
    GMainContext* Context = nullptr;
    std::string Address;
    glib::TConnection Control;  // watches the watcher's name
    guint WatchId = 0;
    std::string WatcherOwner;
    // The message about a missing watcher is for a desktop without a panel that hosts items: it
    // comes once, when there was none from the start; a watcher that restarts is no news.
    bool SeenWatcher = false;
    bool ToldNoWatcher = false;
    std::map<std::uint32_t, TItemPtr> Items;

    void Say(const std::string& line) {
        try {
            Report(line);
        } catch (...) {
            ReportException();
        }
    }

    static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
        auto& impl = *static_cast<TImpl*>(self);
        impl.WatcherOwner = owner;
        impl.SeenWatcher = true;
        for (auto& [icon, item] : impl.Items) impl.Register(item, true);
    }

    static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
        auto& impl = *static_cast<TImpl*>(self);
        impl.WatcherOwner.clear();
        for (auto& [icon, item] : impl.Items) StopRegistering(*item);
        if (!impl.SeenWatcher && !impl.ToldNoWatcher) {
            impl.ToldNoWatcher = true;
            impl.Say(kNoWatcherMessage);
        }
    }

    // Asks the watcher to show the item; `fresh` starts the count of attempts anew.
    void Register(const TItemPtr& item, bool fresh) {
        StopRegistering(*item);
        if (WatcherOwner.empty() || item->Handlers == nullptr) return;
        if (fresh) item->Attempts = 0;
        ++item->Attempts;
        item->Registering.reset(g_cancellable_new());
        g_dbus_connection_call(item->Connection.get(), kWatcherName, kWatcherPath, kWatcherName, kRegisterMethod,
                               g_variant_new("(s)", item->BusName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               kBusCallTimeoutMs, item->Registering.get(), OnRegistered,
                               new TPending{this, item, item->Registering.get()});
    }

    // What an answer or a timer needs: the service, valid while the item is shown (the service
    // withdraws every item before it goes, which cancels both), the item itself, and for an
    // answer the attempt it answers (an older one that was already under way is ignored).
    struct TPending {
        TImpl* Impl;
        TItemPtr Item;
        GCancellable* Attempt = nullptr;
    };

    static void OnRegistered(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<TPending> pending(static_cast<TPending*>(data));
        GError* raw = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
        glib::TVariant answer(reply);
        glib::TError error(raw);
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        TItem& item = *pending->Item;
        if (item.Handlers == nullptr || item.Registering.get() != pending->Attempt) return;
        item.Registering.reset();
        if (!error) return;
        TImpl& impl = *pending->Impl;
        if (item.Attempts >= kMaxRegistrationAttempts) {
            impl.Say("pulsivo: the StatusNotifierWatcher refused the icon " + item.Id + ": " + ErrorText(error.get()));
            return;
        }
        const guint delay = kFirstRetryDelayMs << (item.Attempts - 1);
        item.RetryTimer = g_timeout_source_new(delay);
        g_source_set_callback(item.RetryTimer, OnRetry, new TPending{&impl, pending->Item}, DeletePending);
        g_source_attach(item.RetryTimer, impl.Context);
    }

    static gboolean OnRetry(gpointer data) {
        auto& pending = *static_cast<TPending*>(data);
        TItem& item = *pending.Item;
        if (item.RetryTimer != nullptr) {
            g_source_unref(item.RetryTimer);  // the source ends with this call
            item.RetryTimer = nullptr;
        }
        pending.Impl->Register(pending.Item, false);
        return G_SOURCE_REMOVE;
    }

    static void DeletePending(gpointer data) { delete static_cast<TPending*>(data); }

    // A connection of the item's own owning its name, with the object in place.
    bool Connect(TItem& item, const TItemPtr& shared) {
        GError* raw = nullptr;
        item.Connection.reset(g_dbus_connection_new_for_address_sync(
            Address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &raw));
        if (item.Connection && ExportItem(shared, &raw)) {
            GVariant* reply = g_dbus_connection_call_sync(
                item.Connection.get(), dbus::kBusDaemonName, dbus::kBusDaemonPath, dbus::kBusDaemonInterface, "RequestName",
                g_variant_new("(su)", item.BusName.c_str(), kRequestNameDoNotQueue), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &raw);
            glib::TVariant answer(reply);
            guint32 result = 0;
            if (reply != nullptr) g_variant_get(reply, "(u)", &result);
            if (result == kRequestNamePrimaryOwner) return true;
        }
        glib::TError error(raw);
        Say("pulsivo: cannot show the icon " + item.Id + " on the session bus: " +
            (error ? ErrorText(error.get()) : "its name is taken"));
        WithdrawItem(item);
        CloseConnection(std::move(item.Connection));
        return false;
    }
};

TStatusNotifierService::TStatusNotifierService(TPanelHandlers handlers, TReport report)
    : Impl_(std::make_unique<TImpl>()) {
    Impl_->Handlers = std::move(handlers);
    Impl_->Report = report ? std::move(report) : TReport(WriteToStandardError);
    GError* raw = nullptr;
    glib::TString address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (address) {
        Impl_->Address = address.get();
        Impl_->Control.reset(g_dbus_connection_new_for_address_sync(
            address.get(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &raw));
    }
    glib::TError error(raw);
    if (!Impl_->Control)
        throw EError(u"No session bus for the panel icons: " + Utf8ToUtf16(ErrorText(error.get())));
    Impl_->Context = g_main_context_ref_thread_default();
    Impl_->WatchId = g_bus_watch_name_on_connection(Impl_->Control.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                    TImpl::OnWatcherAppeared, TImpl::OnWatcherVanished,
                                                    Impl_.get(), nullptr);
}

TStatusNotifierService::~TStatusNotifierService() noexcept {
    if (Impl_->WatchId != 0) g_bus_unwatch_name(Impl_->WatchId);
    for (auto& [icon, item] : Impl_->Items) {
        item->Menu.reset();
        WithdrawItem(*item);
        CloseConnection(std::move(item->Connection));
    }
    Impl_->Items.clear();
    CloseConnection(std::move(Impl_->Control));
    if (Impl_->Context != nullptr) g_main_context_unref(Impl_->Context);
}

bool TStatusNotifierService::Add(std::uint32_t icon, const TPanelIcon& content) {
    if (Impl_->Items.count(icon) != 0) return false;
    for (const TPicture& picture : content.Pictures)
        if (!IsValidPicture(picture)) return false;
    auto item = std::make_shared<TItem>();
    item->Icon = icon;
    item->Id = ItemId(content.Key);
    item->BusName = kItemNamePrefix + std::to_string(::getpid()) + "-" + std::to_string(nextItemNumber++);
    ApplyContent(*item, content, false);
    if (!Impl_->Connect(*item, item)) return false;
    // The menu is in place before a host can read the item's Menu property.
    if (Impl_->Handlers.MenuAboutToShow && Impl_->Handlers.MenuActivated) {
        try {
            TImpl* impl = Impl_.get();
            linuxsys::TDbusMenuHandlers menuHandlers;
            menuHandlers.AboutToShow = [impl, icon] { impl->Handlers.MenuAboutToShow(icon); };
            menuHandlers.Activated = [impl, icon](const linuxsys::TMenuChoice& choice) {
                impl->Handlers.MenuActivated(icon, choice);
            };
            item->Menu = std::make_unique<linuxsys::TDbusMenu>(item->Connection.get(), kMenuPath, std::move(menuHandlers));
        } catch (const std::exception&) {
            WithdrawItem(*item);
            CloseConnection(std::move(item->Connection));
            return false;
        }
    }
    item->Handlers = &Impl_->Handlers;
    Impl_->Items.emplace(icon, item);
    Impl_->Register(item, true);
    return true;
}

bool TStatusNotifierService::Modify(std::uint32_t icon, const TPanelIcon& content) {
    auto found = Impl_->Items.find(icon);
    if (found == Impl_->Items.end()) return false;
    for (const TPicture& picture : content.Pictures)
        if (!IsValidPicture(picture)) return false;
    ApplyContent(*found->second, content, true);
    return true;
}

bool TStatusNotifierService::Remove(std::uint32_t icon) {
    auto found = Impl_->Items.find(icon);
    if (found == Impl_->Items.end()) return false;
    TItemPtr item = std::move(found->second);
    Impl_->Items.erase(found);
    item->Menu.reset();
    WithdrawItem(*item);
    CloseConnection(std::move(item->Connection));
    return true;
}

bool TStatusNotifierService::SetMenu(std::uint32_t icon, const TMenuItem& root) {
    auto found = Impl_->Items.find(icon);
    if (found == Impl_->Items.end() || !found->second->Menu) return false;
    found->second->Menu->SetMenu(root);
    return true;
}

bool TStatusNotifierService::Has(std::uint32_t icon) const { return Impl_->Items.count(icon) != 0; }

std::size_t TStatusNotifierService::Count() const { return Impl_->Items.size(); }

std::string TStatusNotifierService::BusName(std::uint32_t icon) const {
    auto found = Impl_->Items.find(icon);
    return found != Impl_->Items.end() ? found->second->BusName : std::string();
}

bool TStatusNotifierService::WatcherPresent() const { return !Impl_->WatcherOwner.empty(); }

}  // namespace pv::sni
