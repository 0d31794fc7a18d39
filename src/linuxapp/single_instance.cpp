/*
 * Keeps one running instance per session bus. The first start exports an object with ShowSettings
 * and a read-only SettingsVisible property, then claims the well-known name. A later start fails
 * the claim, unexports the object, and can ask the owner through RequestOwnerShowSettings. The
 * owner queues a single ShowSettings until Ready and refuses calls with an error after Ending.
 * SettingsVisibilityChanged emits PropertiesChanged only when the visibility read from the handler
 * differs from the last published value. Every handler runs through CallHandler, so exceptions
 * become report lines.
 */
#include "linuxapp/single_instance.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <utility>
#include <stdexcept>

#include "platform/linux/dbus_names.h"
#include "platform/linux/glib_handles.h"

namespace pv::linuxapp {

namespace {

using dbus::kBusDaemonInterface;
using dbus::kBusDaemonName;
using dbus::kBusDaemonPath;
using dbus::kPropertiesInterface;
// Releasing the name at the end waits no longer than this.
constexpr int kReleaseTimeoutMs = 1000;

// Parsed into Node in the constructor. Register exports its interfaces by index, so this order
// (the program's interface first, Properties second) must match the pairs there.
constexpr char kIntrospection[] =
    "<node>"
    "  <interface name='org.pulsivo.Pulsivo'>"
    "    <method name='ShowSettings'/>"
    "    <property name='SettingsVisible' type='b' access='read'/>"
    "  </interface>"
    "  <interface name='org.freedesktop.DBus.Properties'>"
    "    <method name='Get'>"
    "      <arg name='interface_name' type='s' direction='in'/>"
    "      <arg name='property_name' type='s' direction='in'/>"
    "      <arg name='value' type='v' direction='out'/>"
    "    </method>"
    "    <method name='GetAll'>"
    "      <arg name='interface_name' type='s' direction='in'/>"
    "      <arg name='properties' type='a{sv}' direction='out'/>"
    "    </method>"
    "    <method name='Set'>"
    "      <arg name='interface_name' type='s' direction='in'/>"
    "      <arg name='property_name' type='s' direction='in'/>"
    "      <arg name='value' type='v' direction='in'/>"
    "    </method>"
    "    <signal name='PropertiesChanged'>"
    "      <arg name='interface_name' type='s'/>"
    "      <arg name='changed_properties' type='a{sv}'/>"
    "      <arg name='invalidated_properties' type='as'/>"
    "    </signal>"
    "  </interface>"
    "</node>";

}  // namespace

// The default TReport: one line to standard error.
void ReportToStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Never throws. A handler's exception is caught, reported with its text (or "unknown error") when
// a report function exists, and the call then returns normally.
void CallHandler(const std::function<void()>& handler, const char* what, const TReport& report) noexcept {
    try {
        if (handler) handler();
        return;
    } catch (const std::exception& error) {
        if (report) report(std::string("pulsivo: ") + what + ": " + error.what());
    } catch (...) {
        if (report) report(std::string("pulsivo: ") + what + ": unknown error");
    }
}

struct TSingleInstance::TImpl {
    glib::TConnection Connection;
    TInstanceHandlers Handlers;
    TReport Report;
    glib::TNodeInfo Node;
    guint Registration = 0;
    guint PropertiesRegistration = 0;
    TInstanceRole Role = TInstanceRole::Second;
    bool IsReady = false;
    bool IsEnding = false;
    bool Pending = false;        // a request came before the program was ready
    bool PublishedVisible = false;

    // Gives false while not ready, after Ending, without a handler, and also when the handler
    // throws, since visible keeps its initial value.
    bool CurrentlyVisible() {
        bool visible = false;
        if (IsReady && !IsEnding && Handlers.SettingsVisible) {
            CallHandler([&] { visible = Handlers.SettingsVisible(); }, "reading the settings window's state", Report);
        }
        return visible;
    }

    // Before Ready, any number of calls collapse into one Pending show. After Ending, the caller
    // gets kEndingError.
    void ShowSettingsCalled(GDBusMethodInvocation* invocation) {
        if (IsEnding) {
            g_dbus_method_invocation_return_dbus_error(invocation, kEndingError, "Pulsivo is ending");
            return;
        }
        // The answer goes first: the caller does not wait for the window.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (!IsReady) {
            Pending = true;
            return;
        }
        ShowSettings();
    }

    void ShowSettings() {
        if (auto handler = Handlers.ShowSettings) CallHandler(handler, "showing the settings window", Report);
    }

    // Accepts only ShowSettings on kInstanceInterface. Any other name gets UnknownMethod, and any
    // arguments get InvalidArgs.
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        if (std::strcmp(interfaceName, kInstanceInterface) != 0 || std::strcmp(method, kShowSettingsMethod) != 0) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                  "No such method '%s'", method);
            return;
        }
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE_UNIT)) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "%s takes no arguments", method);
            return;
        }
        self.ShowSettingsCalled(invocation);
    }

    // The property's value for a caller, or the error that answers it.
    GVariant* SettingsVisibleValue(GDBusMethodInvocation* invocation) {
        if (IsEnding) {
            g_dbus_method_invocation_return_dbus_error(invocation, kEndingError, "Pulsivo is ending");
            return nullptr;
        }
        return g_variant_new_boolean(CurrentlyVisible());
    }

    // org.freedesktop.DBus.Properties is ours on this object (GDBus's own answers name the wrong
    // errors): GDBus has checked the signature, the names are checked here.
    static void OnPropertiesCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto& self = *static_cast<TImpl*>(data);
        const gchar* interfaceName = nullptr;
        // "&s" borrows the string from parameters, so it stays valid only while parameters does.
        g_variant_get_child(parameters, 0, "&s", &interfaceName);
        if (std::strcmp(interfaceName, kInstanceInterface) != 0) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE,
                                                  "No such interface '%s'", interfaceName);
            return;
        }
        // GetAll carries only the interface name, and the answer holds its one property.
        if (std::strcmp(method, "GetAll") == 0) {
            GVariant* visible = self.SettingsVisibleValue(invocation);
            if (visible == nullptr) return;
            GVariantBuilder all;
            g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
            // The builder takes the floating visible value, and the returned tuple takes the
            // builder's contents.
            g_variant_builder_add(&all, "{sv}", kSettingsVisibleProperty, visible);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
            return;
        }
        const gchar* property = nullptr;
        g_variant_get_child(parameters, 1, "&s", &property);
        if (std::strcmp(property, kSettingsVisibleProperty) != 0) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY,
                                                  "No such property '%s'", property);
        } else if (std::strcmp(method, "Get") == 0) {
            if (GVariant* visible = self.SettingsVisibleValue(invocation)) {
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", visible));
            }
        } else {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY,
                                                  "Property '%s' is read-only", property);
        }
    }

    // Only method_call is set. Property access for this object goes through its own Properties
    // interface, not through GDBus's get and set hooks.
    static constexpr GDBusInterfaceVTable kVTable = {OnMethodCall, nullptr, nullptr, {nullptr}};
    static constexpr GDBusInterfaceVTable kPropertiesVTable = {OnPropertiesCall, nullptr, nullptr, {nullptr}};

    // Asks for the name without queueing; true when this connection owns it now.
    bool ClaimName() {
        GError* raw = nullptr;
        glib::TVariant reply(g_dbus_connection_call_sync(
            Connection.get(), kBusDaemonName, kBusDaemonPath, kBusDaemonInterface, "RequestName",
            g_variant_new("(su)", kInstanceBusName, static_cast<guint32>(G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE)),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
        glib::TError error(raw);
        if (error) throw std::runtime_error(std::string("the session bus refused the name: ") + error->message);
        guint32 answer = 0;
        g_variant_get(reply.Get(), "(u)", &answer);
        return answer == dbus::kRequestNamePrimaryOwner || answer == dbus::kRequestNameAlreadyOwner;
    }

    // Bounded by kReleaseTimeoutMs; the reply is dropped and no error is asked for.
    void ReleaseName() noexcept {
        glib::TVariant reply(g_dbus_connection_call_sync(
            Connection.get(), kBusDaemonName, kBusDaemonPath, kBusDaemonInterface, "ReleaseName",
            g_variant_new("(s)", kInstanceBusName), nullptr, G_DBUS_CALL_FLAGS_NONE, kReleaseTimeoutMs, nullptr,
            nullptr));
    }

    // Zeroing each id makes a second call do nothing.
    void Unregister() noexcept {
        for (guint* registration : {&Registration, &PropertiesRegistration}) {
            if (*registration != 0) g_dbus_connection_unregister_object(Connection.get(), *registration);
            *registration = 0;
        }
    }

    // Exports the object's two interfaces; false (and nothing exported) when the bus refuses one.
    bool Register(std::string& problem) {
        const std::pair<guint*, const GDBusInterfaceVTable*> interfaces[] = {{&Registration, &kVTable},
                                                                             {&PropertiesRegistration, &kPropertiesVTable}};
        for (std::size_t i = 0; i < std::size(interfaces); ++i) {
            GError* raw = nullptr;
            *interfaces[i].first = g_dbus_connection_register_object(Connection.get(), kInstancePath,
                                                                     Node->interfaces[i], interfaces[i].second, this,
                                                                     nullptr, &raw);
            glib::TError error(raw);
            if (*interfaces[i].first == 0) {
                problem = error ? error->message : "unknown error";
                Unregister();
                return false;
            }
        }
        return true;
    }
};

// Throws for a null connection, for a failed export, and when ClaimName throws; in that last case
// the object is unexported first.
TSingleInstance::TSingleInstance(GDBusConnection* connection, TInstanceHandlers handlers, TReport report)
    : Impl_(std::make_unique<TImpl>()) {
    if (connection == nullptr) throw std::invalid_argument("no bus connection");
    TImpl& impl = *Impl_;
    impl.Connection.reset(G_DBUS_CONNECTION(g_object_ref(connection)));
    impl.Handlers = std::move(handlers);
    impl.Report = std::move(report);
    impl.Node.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    // The object is there before the name: a second start that sees the name finds the object.
    std::string problem;
    if (!impl.Register(problem)) throw std::runtime_error(std::string("cannot export ") + kInstancePath + ": " + problem);
    try {
        impl.Role = impl.ClaimName() ? TInstanceRole::First : TInstanceRole::Second;
    } catch (...) {
        impl.Unregister();
        throw;
    }
    // A second instance keeps nothing exported.
    if (impl.Role == TInstanceRole::Second) impl.Unregister();
}

// Only the owner has anything to undo. The name is not released on a closed connection, where the
// call could only fail.
TSingleInstance::~TSingleInstance() noexcept {
    TImpl& impl = *Impl_;
    if (impl.Role != TInstanceRole::First) return;
    impl.Unregister();
    if (!g_dbus_connection_is_closed(impl.Connection.get())) impl.ReleaseName();
}

TInstanceRole TSingleInstance::Role() const {
    return Impl_->Role;
}

// Runs once, and never after Ending. The current visibility becomes the published baseline without
// a signal, then a queued show runs.
void TSingleInstance::Ready() {
    TImpl& impl = *Impl_;
    if (impl.IsReady || impl.IsEnding) return;
    impl.IsReady = true;
    impl.PublishedVisible = impl.CurrentlyVisible();
    if (impl.Pending) {
        impl.Pending = false;
        impl.ShowSettings();
    }
}

// Cannot be undone; a show still waiting for Ready is dropped.
void TSingleInstance::Ending() {
    Impl_->IsEnding = true;
    Impl_->Pending = false;
}

// A null destination broadcasts the signal. "@as" passes an already-built empty list of
// invalidated properties.
void TSingleInstance::SettingsVisibilityChanged() {
    TImpl& impl = *Impl_;
    if (impl.Role != TInstanceRole::First || !impl.IsReady || impl.IsEnding) return;
    const bool visible = impl.CurrentlyVisible();
    if (visible == impl.PublishedVisible) return;
    impl.PublishedVisible = visible;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", kSettingsVisibleProperty, g_variant_new_boolean(visible));
    g_dbus_connection_emit_signal(impl.Connection.get(), nullptr, kInstancePath, kPropertiesInterface,
                                  "PropertiesChanged",
                                  g_variant_new("(sa{sv}@as)", kInstanceInterface, &changed, g_variant_new_strv(nullptr, 0)),
                                  nullptr);
}

// NO_AUTO_START keeps the bus from starting an instance for this call. Any successful reply counts
// as shown, and a failure is reported before false is returned.
bool RequestOwnerShowSettings(GDBusConnection* connection, const TReport& report, int timeoutMs) {
    GError* raw = nullptr;
    glib::TVariant reply(g_dbus_connection_call_sync(connection, kInstanceBusName, kInstancePath, kInstanceInterface,
                                                     kShowSettingsMethod, nullptr, G_VARIANT_TYPE_UNIT,
                                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &raw));
    glib::TError error(raw);
    if (!error) return true;
    if (report) report(std::string("pulsivo: the running instance did not show its settings: ") + error->message);
    return false;
}

}  // namespace pv::linuxapp
