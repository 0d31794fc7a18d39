// The single-instance mark on Linux: a well-known name on the session bus ("org.pulsivo." and the
// mutex's name), owned by the running instance's connection. The bus takes the name back when the
// process ends, however it ends, as Windows does with a mutex.
#include "platform/named_mutex.h"

#include <gio/gio.h>

#include <string>

#include "platform/linux/dbus_names.h"
#include "platform/linux/glib_handles.h"

namespace pv {
namespace linuxsys {
namespace {

constexpr char kNamePrefix[] = "org.pulsivo.";
constexpr MutexHandle kOtherOwner = 1;
constexpr MutexHandle kOwnName = 2;
constexpr int kCallTimeoutMs = 5000;

// The bus name for a mutex name: characters a bus name may not hold become '_'; an element may
// not start with a digit.
std::string BusNameOf(const std::u16string& name) {
    std::string element;
    for (const char16_t c : name) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                             c == u'_' || c == u'-';
        element += allowed ? static_cast<char>(c) : '_';
    }
    if (element.empty() || (element[0] >= '0' && element[0] <= '9')) element.insert(0, 1, '_');
    return kNamePrefix + element;
}

glib::TConnection SessionBus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return glib::TConnection(bus);
}

class BusNameMutex : public INamedMutex {
public:
    MutexHandle Open(const std::u16string& name) override {
        const glib::TConnection bus = SessionBus();
        if (!bus) return 0;
        glib::TVariant reply(g_dbus_connection_call_sync(
            bus.get(), dbus::kBusDaemonName, dbus::kBusDaemonPath, dbus::kBusDaemonInterface, "GetNameOwner",
            g_variant_new("(s)", BusNameOf(name).c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
            kCallTimeoutMs, nullptr, nullptr));
        if (reply.Empty()) return 0;  // nobody owns it
        const gchar* owner = nullptr;
        g_variant_get(reply.Get(), "(&s)", &owner);
        const gchar* self = g_dbus_connection_get_unique_name(bus.get());
        return self != nullptr && g_strcmp0(owner, self) == 0 ? 0 : kOtherOwner;
    }
    MutexHandle Create(const std::u16string& name) override {
        const glib::TConnection bus = SessionBus();
        if (!bus) return 0;
        glib::TVariant reply(g_dbus_connection_call_sync(
            bus.get(), dbus::kBusDaemonName, dbus::kBusDaemonPath, dbus::kBusDaemonInterface, "RequestName",
            g_variant_new("(su)", BusNameOf(name).c_str(), dbus::kRequestNameDoNotQueue), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
        if (reply.Empty()) return 0;
        guint32 result = 0;
        g_variant_get(reply.Get(), "(u)", &result);
        return result == dbus::kRequestNamePrimaryOwner || result == dbus::kRequestNameAlreadyOwner ? kOwnName : 0;
    }
    // The name stays the instance's until the process ends (as a mutex handle closed at the end).
    void Close(MutexHandle) override {}
};

}  // namespace
}  // namespace linuxsys

template <> INamedMutex& DefaultService<INamedMutex>() {
    static linuxsys::BusNameMutex s;
    return s;
}

}  // namespace pv
