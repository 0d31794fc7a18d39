/*
 * Follows NetworkManager on the system bus to learn which interfaces have full internet
 * connectivity, and separately looks up one interface's connection UUID with blocking calls. TImpl
 * watches the service's bus name: on each appearance it forgets the previous owner's state, lists
 * the devices asynchronously and reads each one's properties, and afterwards signals keep the
 * device map current. Each asynchronous call carries a heap TCall that Finish frees, and one
 * cancellable shared by all pending calls lets answers meant for a departed owner, or arriving
 * after destruction, be dropped. Changed is called after every change, and Ready and Links read
 * the resulting map. ConnectToSystemBus opens a private connection to the system bus.
 */
#include "platform/linux/network_manager.h"

#include <string_view>
#include <utility>

#include "platform/linux/glib_handles.h"
#include "platform/linux/link_dump.h"

namespace pv::linuxnet {

namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kPropertiesChanged[] = "PropertiesChanged";
constexpr char kGetAll[] = "GetAll";
constexpr char kGetDevices[] = "GetDevices";
constexpr char kGet[] = "Get";
constexpr char kGetDeviceByIpIface[] = "GetDeviceByIpIface";
constexpr char kGetSettings[] = "GetSettings";
constexpr char kActiveConnectionProperty[] = "ActiveConnection";
constexpr char kAvailableConnectionsProperty[] = "AvailableConnections";
constexpr char kUuidProperty[] = "Uuid";
constexpr char kConnectionSettingName[] = "connection";
constexpr char kUuidSetting[] = "uuid";
// The object path NetworkManager gives for "no object".
constexpr char kNoObjectPath[] = "/";
constexpr char kDeviceAdded[] = "DeviceAdded";
constexpr char kDeviceRemoved[] = "DeviceRemoved";
constexpr char kInterfaceProperty[] = "Interface";
constexpr char kIpInterfaceProperty[] = "IpInterface";
constexpr char kIp4ConnectivityProperty[] = "Ip4Connectivity";
constexpr char kIp6ConnectivityProperty[] = "Ip6Connectivity";
constexpr int kCallTimeoutMs = 5000;

// An interface name as NetworkManager gives it; empty when it is none the kernel could have.
std::string InterfaceName(GVariant* dictionary, const char* key) {
    // A name that fails IsValidInterfaceName comes back empty, so Links skips it rather than
    // keying a name the kernel could not have.
    glib::TVariant value(g_variant_lookup_value(dictionary, key, G_VARIANT_TYPE_STRING));
    if (value.Empty()) return {};
    std::string name = g_variant_get_string(value.Get(), nullptr);
    return IsValidInterfaceName(name) ? name : std::string();
}

// Takes the properties of ours that `dictionary` (a{sv}) holds; a property of another type is left out.
void ApplyProperties(GVariant* dictionary, TNetworkDevice& device) {
    // Each property is first looked up with its expected type: a missing or mistyped one keeps the
    // device's earlier value, while a present string that is no valid interface name clears the
    // field to empty.
    glib::TVariant value(g_variant_lookup_value(dictionary, kInterfaceProperty, G_VARIANT_TYPE_STRING));
    if (!value.Empty()) device.Interface = InterfaceName(dictionary, kInterfaceProperty);
    value = glib::TVariant(g_variant_lookup_value(dictionary, kIpInterfaceProperty, G_VARIANT_TYPE_STRING));
    if (!value.Empty()) device.IpInterface = InterfaceName(dictionary, kIpInterfaceProperty);
    value = glib::TVariant(g_variant_lookup_value(dictionary, kIp4ConnectivityProperty, G_VARIANT_TYPE_UINT32));
    if (!value.Empty()) device.Ip4Connectivity = g_variant_get_uint32(value.Get());
    value = glib::TVariant(g_variant_lookup_value(dictionary, kIp6ConnectivityProperty, G_VARIANT_TYPE_UINT32));
    if (!value.Empty()) device.Ip6Connectivity = g_variant_get_uint32(value.Get());
}

// Only invalidations of these four properties make a device be read again; invalidations of any
// other property are ignored.
bool IsOurProperty(std::string_view name) {
    return name == kInterfaceProperty || name == kIpInterfaceProperty || name == kIp4ConnectivityProperty ||
           name == kIp6ConnectivityProperty;
}

}  // namespace

// Owner, Pending, ListRead and Devices describe one owner's lifetime and are reset together by
// Forget. Callbacks receive a raw pointer to this TImpl, which is why the destructor drops the
// subscriptions and the name watch and cancels pending calls.
struct TNetworkManagerWatch::TImpl {
    // What an answer needs to find its place: the watch, and the device it is about.
    struct TCall {
        // Valid only while the call has not been cancelled; Finish hides it from cancelled
        // answers.
        TImpl* Self;
        std::string Path;
    };

    glib::TConnection Bus;
    std::function<void()> Changed;
    guint NameWatch = 0;
    guint PropertiesSubscription = 0;
    guint ManagerSubscription = 0;
    std::string Owner;  // the unique name of NetworkManager's current owner; empty while none
    glib::TCancellable Pending;
    // Set once GetDevices has answered; until then Ready is false and DeviceAdded and
    // DeviceRemoved are ignored.
    bool ListRead = false;
    // Keyed by device object path, holding at most kMaxNetworkManagerDevices entries.
    std::map<std::string, TNetworkDevice> Devices;

    // An empty device list counts as ready once listed. Failed device reads also set Read, so they
    // do not hold this back.
    bool Ready() const {
        if (Owner.empty() || !ListRead) return false;
        for (const auto& [path, device] : Devices)
            if (!device.Read) return false;
        return true;
    }

    void Notify() const {
        if (Changed) Changed();
    }

    // Forgets what the owner that went said, and drops its answers still on the way.
    void Forget() {
        // Cancelling makes every pending answer arrive with G_IO_ERROR_CANCELLED, which Finish
        // turns into an answer without Self; the fresh cancellable then serves the next owner's
        // calls.
        if (Pending) g_cancellable_cancel(Pending.get());
        Pending.reset(g_cancellable_new());
        ListRead = false;
        Devices.clear();
    }

    void CallOwner(const char* path, const char* interfaceName, const char* method, GVariant* parameters,
                   const GVariantType* replyType, GAsyncReadyCallback done, std::string devicePath) {
        // Calls go to the owner's unique name, so an answer cannot come from a later owner, and
        // NO_AUTO_START keeps a call from starting the service. The TCall allocated here is freed
        // in Finish.
        g_dbus_connection_call(Bus.get(), Owner.c_str(), path, interfaceName, method, parameters, replyType,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, Pending.get(), done,
                               new TCall{this, std::move(devicePath)});
    }

    void ReadDevice(const std::string& path) {
        // Fetches all properties of the device interface in one call; OnDeviceRead sets Read when
        // it answers.
        CallOwner(path.c_str(), kPropertiesInterface, kGetAll, g_variant_new("(s)", kNetworkManagerDeviceInterface),
                  G_VARIANT_TYPE("(a{sv})"), &TImpl::OnDeviceRead, path);
    }

    // A finished call: its watch (null when the call was cancelled: the watch may be gone), the
    // reply (empty when the call failed) and the device it is about.
    struct TAnswer {
        TImpl* Self = nullptr;
        glib::TVariant Reply;
        std::string Path;
    };

    // Takes ownership of the TCall. A cancelled call yields an answer with no Self, because the
    // watch may already be destroyed; any other error keeps Self and leaves Reply empty.
    static TAnswer Finish(GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<TCall> call(static_cast<TCall*>(data));
        GError* raw = nullptr;
        TAnswer answer;
        answer.Reply = glib::TVariant(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        const glib::TError error(raw);
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return answer;
        answer.Self = call->Self;
        answer.Path = std::move(call->Path);
        return answer;
    }

    static void OnDevicesListed(GObject* source, GAsyncResult* result, gpointer data) {
        const TAnswer answer = Finish(source, result, data);
        TImpl* self = answer.Self;
        // A NetworkManager that cannot list its devices says nothing: the routes answer instead.
        if (self == nullptr || answer.Reply.Empty()) return;
        GVariantIter* paths = nullptr;
        g_variant_get(answer.Reply.Get(), "(ao)", &paths);
        const gchar* device = nullptr;
        // Paths beyond the cap are dropped, and try_emplace keeps a path listed twice as one
        // entry.
        while (g_variant_iter_next(paths, "&o", &device))
            if (self->Devices.size() < kMaxNetworkManagerDevices) self->Devices.try_emplace(device);
        g_variant_iter_free(paths);
        // The list is marked read before the device reads start, so Ready stays false until each
        // of them answers.
        self->ListRead = true;
        for (const auto& [devicePath, unused] : self->Devices) self->ReadDevice(devicePath);
        self->Notify();
    }

    static void OnDeviceRead(GObject* source, GAsyncResult* result, gpointer data) {
        const TAnswer answer = Finish(source, result, data);
        TImpl* self = answer.Self;
        if (self == nullptr) return;
        const auto it = self->Devices.find(answer.Path);
        if (it == self->Devices.end()) return;  // removed meanwhile
        // A device that cannot be read counts as one without internet; the others still answer.
        if (!answer.Reply.Empty()) {
            glib::TVariant properties(g_variant_get_child_value(answer.Reply.Get(), 0));
            ApplyProperties(properties.Get(), it->second);
        }
        // Set even when the read failed, so an unreadable device does not keep Ready false for
        // good.
        it->second.Read = true;
        self->Notify();
    }

    static void OnAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        // A new owner starts from nothing: calls made to the previous owner are cancelled before
        // Owner changes.
        self.Forget();
        self.Owner = owner;
        self.CallOwner(kNetworkManagerPath, kNetworkManagerInterface, kGetDevices, nullptr, G_VARIANT_TYPE("(ao)"),
                       &TImpl::OnDevicesListed, {});
        // Reports the appearance at once, although Ready stays false until the device list and
        // reads arrive.
        self.Notify();
    }

    static void OnVanished(GDBusConnection*, const gchar*, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        // Notifies only when an owner was known, so the vanished callback at start-up, while the
        // service is absent, stays silent.
        const bool wasThere = !self.Owner.empty();
        self.Forget();
        self.Owner.clear();
        if (wasThere) self.Notify();
    }

    static void OnSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar* member,
                         GVariant* parameters, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        // The bus delivers only the owner's signals; checked again here, as older GLib versions
        // let other senders' signals through to a subscription by well-known name.
        if (self.Owner.empty() || sender == nullptr || self.Owner != sender) return;
        const std::string_view name = member;
        if (name == kPropertiesChanged)
            self.OnPropertiesChanged(path, parameters);
        else if (name == kDeviceAdded || name == kDeviceRemoved)
            self.OnDeviceListChanged(path, name == kDeviceAdded, parameters);
    }

    void OnPropertiesChanged(const gchar* path, GVariant* parameters) {
        // A signal with an unexpected signature is dropped before g_variant_get reads it by that
        // signature.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const auto it = Devices.find(path);
        if (it == Devices.end() || !it->second.Read) return;  // an answer on the way will hold the change
        const gchar* interfaceName = nullptr;
        GVariant* changed = nullptr;
        GVariantIter* invalidated = nullptr;
        g_variant_get(parameters, "(&s@a{sv}as)", &interfaceName, &changed, &invalidated);
        // Owns the changed dictionary taken by reference above; the invalidated iterator is freed
        // by hand below.
        const glib::TVariant changedOwner(changed);
        bool readAgain = false;
        const gchar* property = nullptr;
        while (g_variant_iter_next(invalidated, "&s", &property)) readAgain = readAgain || IsOurProperty(property);
        g_variant_iter_free(invalidated);
        // Walked after the iterator has been freed, so no early return leaks it; the
        // subscription's arg0 filter already asks for this interface.
        if (std::string_view(interfaceName) != kNetworkManagerDeviceInterface) return;
        ApplyProperties(changed, it->second);
        // An invalidated property carries no value, so the whole device is read again. For
        // example, an invalidated Ip4Connectivity clears Read, which makes Ready false until the
        // GetAll answer comes back.
        if (readAgain) {
            it->second.Read = false;
            ReadDevice(it->first);
        }
        Notify();
    }

    void OnDeviceListChanged(const gchar* path, bool added, GVariant* parameters) {
        // Before the list arrived, the list itself holds every change.
        if (!ListRead || std::string_view(path) != kNetworkManagerPath) return;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(o)"))) return;
        const gchar* device = nullptr;
        g_variant_get(parameters, "(&o)", &device);
        if (added) {
            // Nothing happens at the cap or for a path already known; a new device starts unread,
            // so Ready turns false until its GetAll answers.
            if (Devices.size() >= kMaxNetworkManagerDevices || !Devices.try_emplace(device).second) return;
            ReadDevice(device);
        } else if (Devices.erase(device) == 0) {
            return;
        }
        Notify();
    }
};

// Takes its own reference on the bus. Signals that arrive before OnAppeared sets Owner are dropped
// by OnSignal; the name watch then calls OnAppeared or OnVanished once the name's state is known.
TNetworkManagerWatch::TNetworkManagerWatch(GDBusConnection* systemBus, std::function<void()> changed)
    : Impl_(std::make_unique<TImpl>()) {
    TImpl& impl = *Impl_;
    impl.Bus.reset(G_DBUS_CONNECTION(g_object_ref(systemBus)));
    impl.Changed = std::move(changed);
    impl.Pending.reset(g_cancellable_new());
    // Subscribes to property changes of the device interface only (arg0 filter), on any object
    // path.
    impl.PropertiesSubscription = g_dbus_connection_signal_subscribe(
        systemBus, kNetworkManagerName, kPropertiesInterface, kPropertiesChanged, nullptr,
        kNetworkManagerDeviceInterface, G_DBUS_SIGNAL_FLAGS_NONE, &TImpl::OnSignal, &impl, nullptr);
    // Subscribes to every member of the manager interface on the manager's path; OnSignal keeps
    // only DeviceAdded and DeviceRemoved.
    impl.ManagerSubscription =
        g_dbus_connection_signal_subscribe(systemBus, kNetworkManagerName, kNetworkManagerInterface, nullptr,
                                           kNetworkManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &TImpl::OnSignal,
                                           &impl, nullptr);
    impl.NameWatch = g_bus_watch_name_on_connection(systemBus, kNetworkManagerName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                    &TImpl::OnAppeared, &TImpl::OnVanished, &impl, nullptr);
}

TNetworkManagerWatch::~TNetworkManagerWatch() noexcept {
    TImpl& impl = *Impl_;
    // Cleared first, so nothing that happens during teardown reaches the caller's callback; the
    // cancellation makes pending answers skip their pointer to this TImpl.
    impl.Changed = nullptr;
    if (impl.NameWatch != 0) g_bus_unwatch_name(impl.NameWatch);
    g_dbus_connection_signal_unsubscribe(impl.Bus.get(), impl.PropertiesSubscription);
    g_dbus_connection_signal_unsubscribe(impl.Bus.get(), impl.ManagerSubscription);
    g_cancellable_cancel(impl.Pending.get());
}

bool TNetworkManagerWatch::Ready() const { return Impl_->Ready(); }

const std::map<std::string, TNetworkDevice>& TNetworkManagerWatch::Devices() const { return Impl_->Devices; }

// A device counts only once read and with full connectivity in IPv4 or IPv6. Both its Interface
// and its IpInterface get that status, and devices sharing a name are ORed: one with full IPv4 and
// another with full IPv6 on the same name give that name both.
std::map<std::string, TLinkInternet> TNetworkManagerWatch::Links() const {
    std::map<std::string, TLinkInternet> links;
    for (const auto& [path, device] : Impl_->Devices) {
        const bool ipv4 = device.Ip4Connectivity == kNetworkManagerConnectivityFull;
        const bool ipv6 = device.Ip6Connectivity == kNetworkManagerConnectivityFull;
        if (!device.Read || (!ipv4 && !ipv6)) continue;
        for (const std::string* name : {&device.Interface, &device.IpInterface}) {
            if (name->empty()) continue;
            TLinkInternet& internet = links[*name];
            internet.Ipv4 = internet.Ipv4 || ipv4;
            internet.Ipv6 = internet.Ipv6 || ipv6;
        }
    }
    return links;
}

namespace {

// A method's reply when it came within the time and is of `replyType` (GLib checks the type); else empty.
glib::TVariant CallNetworkManager(GDBusConnection* bus, const char* path, const char* interfaceName,
                                  const char* method, GVariant* parameters, const GVariantType* replyType,
                                  int timeoutMs) {
    GError* raw = nullptr;
    glib::TVariant reply(g_dbus_connection_call_sync(bus, kNetworkManagerName, path, interfaceName, method, parameters,
                                                     replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr,
                                                     &raw));
    // The error is taken only to be freed: a failure, a timeout or a wrong reply type reaches
    // callers as an empty reply.
    const glib::TError error(raw);
    return reply;
}

// An object's property when it is of `type`; else empty.
glib::TVariant NetworkManagerProperty(GDBusConnection* bus, const char* path, const char* interfaceName,
                                      const char* name, const GVariantType* type, int timeoutMs) {
    const glib::TVariant reply = CallNetworkManager(bus, path, kPropertiesInterface, kGet,
                                                    g_variant_new("(ss)", interfaceName, name),
                                                    G_VARIANT_TYPE("(v)"), timeoutMs);
    if (reply.Empty()) return {};
    // Get answers (v): the child is the boxed variant, which is unwrapped once more before its
    // type is checked.
    glib::TVariant boxed(g_variant_get_child_value(reply.Get(), 0));
    glib::TVariant value(g_variant_get_variant(boxed.Get()));
    return g_variant_is_of_type(value.Get(), type) ? std::move(value) : glib::TVariant();
}

std::string UuidOrNothing(const char* text) { return IsUuidText(text) ? std::string(text) : std::string(); }

// The UUID in a connection's settings (a{sa{sv}}: its "connection" group's "uuid").
std::string SettingsUuid(GDBusConnection* bus, const char* path, int timeoutMs) {
    const glib::TVariant reply = CallNetworkManager(bus, path, kNetworkManagerSettingsConnectionInterface,
                                                    kGetSettings, nullptr, G_VARIANT_TYPE("(a{sa{sv}})"), timeoutMs);
    if (reply.Empty()) return {};
    const glib::TVariant settings(g_variant_get_child_value(reply.Get(), 0));
    // A missing group, a missing uuid or a uuid of another type gives empty.
    const glib::TVariant group(g_variant_lookup_value(settings.Get(), kConnectionSettingName, G_VARIANT_TYPE("a{sv}")));
    if (group.Empty()) return {};
    const glib::TVariant uuid(g_variant_lookup_value(group.Get(), kUuidSetting, G_VARIANT_TYPE_STRING));
    return uuid.Empty() ? std::string() : UuidOrNothing(g_variant_get_string(uuid.Get(), nullptr));
}

}  // namespace

// A connection separate from GLib's shared one; empty when no address is known or connecting
// fails.
glib::TConnection ConnectToSystemBus() {
    glib::TString address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    if (!address) return {};
    return glib::TConnection(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

// Requires exactly 36 characters, with '-' at 8, 13, 18 and 23 and hex digits of either case
// elsewhere, for example 0123abcd-0000-4000-8000-00000000000f.
bool IsUuidText(std::string_view text) {
    constexpr std::size_t kUuidLength = 36;
    if (text.size() != kUuidLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !g_ascii_isxdigit(text[i])) return false;
    }
    return true;
}

// Blocks for up to four calls, each with timeoutMs: the device lookup, its active connection, then
// either that connection's Uuid or the available list and its settings. Any failure, or an invalid
// name, gives empty.
std::string ConnectionUuidOf(GDBusConnection* systemBus, std::string_view interfaceName, int timeoutMs) {
    const std::string name(interfaceName);
    if (systemBus == nullptr || !IsValidInterfaceName(name)) return {};
    const glib::TVariant device =
        CallNetworkManager(systemBus, kNetworkManagerPath, kNetworkManagerInterface, kGetDeviceByIpIface,
                           g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(o)"), timeoutMs);
    if (device.Empty()) return {};
    const gchar* devicePath = nullptr;
    g_variant_get(device.Get(), "(&o)", &devicePath);

    const glib::TVariant active = NetworkManagerProperty(systemBus, devicePath, kNetworkManagerDeviceInterface,
                                                         kActiveConnectionProperty, G_VARIANT_TYPE_OBJECT_PATH, timeoutMs);
    if (!active.Empty() && std::string_view(g_variant_get_string(active.Get(), nullptr)) != kNoObjectPath) {
        // The active connection's answer decides: a connection that is not the one in use is never offered.
        const glib::TVariant uuid =
            NetworkManagerProperty(systemBus, g_variant_get_string(active.Get(), nullptr),
                                   kNetworkManagerActiveInterface, kUuidProperty, G_VARIANT_TYPE_STRING, timeoutMs);
        return uuid.Empty() ? std::string() : UuidOrNothing(g_variant_get_string(uuid.Get(), nullptr));
    }
    // With no active connection, whether its path is "/" or it could not be read, only the first
    // available connection's settings are consulted.
    const glib::TVariant available =
        NetworkManagerProperty(systemBus, devicePath, kNetworkManagerDeviceInterface, kAvailableConnectionsProperty,
                               G_VARIANT_TYPE_OBJECT_PATH_ARRAY, timeoutMs);
    if (available.Empty() || g_variant_n_children(available.Get()) == 0) return {};
    const gchar* first = nullptr;
    g_variant_get_child(available.Get(), 0, "&o", &first);
    return SettingsUuid(systemBus, first, timeoutMs);
}

}  // namespace pv::linuxnet
