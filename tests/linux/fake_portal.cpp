/*
 * Plays the desktop settings portal on a connection of its own. The constructor registers the
 * Settings object and requests the portal name, and the destructor unregisters the object and
 * closes the connection so the name disappears. OnMethodCall answers Read in the form chosen at
 * construction, and Switch and Announce send SettingChanged through EmitSettingChanged. Calls are
 * dispatched on the main context that was the thread default at registration, so a test must
 * iterate it for Read to be answered.
 */
#include "linux/fake_portal.h"

#include <gtest/gtest.h>

#include "linux/bus_test_support.h"
#include "platform/linux/dbus_names.h"
#include "platform/linux/desktop_scheme.h"

namespace pv::linuxsys::test {
namespace {

constexpr char kSettingsIntrospection[] = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg name="namespace" type="s" direction="in"/>
      <arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg name="namespace" type="s"/><arg name="key" type="s"/><arg name="value" type="v"/>
    </signal>
  </interface>
</node>)";

constexpr char kNotFoundError[] = "org.freedesktop.portal.Error.NotFound";

}  // namespace

void EmitSettingChanged(GDBusConnection* connection, const char* destination, const char* nameSpace,
                        const char* key, GVariant* value) {
    g_dbus_connection_emit_signal(connection, destination, kPortalPath, kPortalSettingsInterface, "SettingChanged",
                                  g_variant_new("(ssv)", nameSpace, key, value), nullptr);
    // Flushing sends the signal before the function returns, so a test can wait for it right
    // after.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

TFakePortal::TFakePortal(TReadForm form, std::uint32_t scheme)
    : Form_(form),
      Scheme_(scheme),
      Connection_(sni::test::Connect()),
      Node_(g_dbus_node_info_new_for_xml(kSettingsIntrospection, nullptr)) {
    // With no connection or node, nothing is registered and OwnsName_ stays false; the destructor
    // then does nothing.
    if (!Connection_ || !Node_) {
        ADD_FAILURE() << "the fake portal cannot connect";
        return;
    }
    static constexpr GDBusInterfaceVTable kVTable = {&TFakePortal::OnMethodCall, nullptr, nullptr, {nullptr}};
    Registration_ = g_dbus_connection_register_object(Connection_.get(), kPortalPath, Node_->interfaces[0], &kVTable,
                                                      this, nullptr, nullptr);
    glib::TVariant reply(g_dbus_connection_call_sync(
        Connection_.get(), dbus::kBusDaemonName, dbus::kBusDaemonPath, dbus::kBusDaemonInterface, "RequestName",
        g_variant_new("(su)", kPortalName, dbus::kRequestNameDoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    guint32 answer = 0;
    if (!reply.Empty()) g_variant_get(reply.Get(), "(u)", &answer);
    // A failed call leaves answer at 0, so OwnsName_ is false.
    OwnsName_ = answer == dbus::kRequestNamePrimaryOwner;
}

TFakePortal::~TFakePortal() noexcept {
    if (!Connection_) return;
    if (Registration_ != 0) g_dbus_connection_unregister_object(Connection_.get(), Registration_);
    // As a portal that exits: the name goes with the connection.
    g_dbus_connection_close_sync(Connection_.get(), nullptr, nullptr);
}

void TFakePortal::Switch(std::uint32_t scheme) {
    // Stored before announcing, so a Read made after the signal returns the new scheme.
    Scheme_ = scheme;
    Announce(kAppearanceNamespace, kColorSchemeKey, g_variant_new_uint32(scheme));
}

void TFakePortal::Announce(const char* nameSpace, const char* key, GVariant* value) {
    EmitSettingChanged(Connection_.get(), nullptr, nameSpace, key, value);
}

void TFakePortal::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto& portal = *static_cast<TFakePortal*>(self);
    const gchar* nameSpace = nullptr;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &nameSpace, &key);
    // Counts every call, including those answered with NotFound.
    ++portal.Reads_;
    // Only the appearance colour-scheme key is served; any other namespace or key, or the NotFound
    // form, gets the portal's not-found error.
    if (g_strcmp0(method, "Read") != 0 || g_strcmp0(nameSpace, kAppearanceNamespace) != 0 ||
        g_strcmp0(key, kColorSchemeKey) != 0 || portal.Form_ == TReadForm::NotFound) {
        g_dbus_method_invocation_return_dbus_error(invocation, kNotFoundError, "Requested setting not found");
        return;
    }
    GVariant* value = nullptr;
    switch (portal.Form_) {
    case TReadForm::Variant: value = g_variant_new_uint32(portal.Scheme_); break;
    case TReadForm::DoubleVariant: value = g_variant_new_variant(g_variant_new_uint32(portal.Scheme_)); break;
    // A string regardless of Scheme_, giving the reader a value that is not a number.
    case TReadForm::TextValue: value = g_variant_new_string("prefer-light"); break;
    // Already answered above; listed so the switch covers every form.
    case TReadForm::NotFound: break;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

}  // namespace pv::linuxsys::test
