#pragma once
// Helpers for tests on a private session bus: waiting on the main context, calls that let the
// service under test answer (it runs in the same context), and a client connection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/glib_handles.h"

namespace pv::sni::test {

// Runs the thread's default main context until the condition holds or the time is up.
bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the main context for a while (for "nothing happens" checks after a sync point).
void RunFor(int milliseconds);

// A new connection of its own to the session bus.
glib::TConnection Connect();

// The answer of a method call: the reply, or the D-Bus error's name and message.
struct TReply {
    glib::TVariant Value;
    std::string ErrorName;
    std::string ErrorMessage;
    bool Ok() const { return !Value.Empty(); }
};

// Calls a method and runs the main context until the answer came.
TReply Call(GDBusConnection* connection, const std::string& destination, const std::string& path,
            const std::string& interfaceName, const std::string& method, GVariant* parameters);

// org.freedesktop.DBus.Properties.GetAll / Get of the item interface at the item's path.
TReply GetAllItemProperties(GDBusConnection* connection, const std::string& busName);
glib::TVariant ItemProperty(GDBusConnection* connection, const std::string& busName, const char* name);

// The top level of a com.canonical.dbusmenu GetLayout reply: each item's id, label, type and
// whether it is enabled.
struct TMenuRow {
    std::int32_t Id = 0;
    std::string Label;
    std::string Type;
    bool Enabled = true;
};
std::vector<TMenuRow> LayoutTopLevel(GVariant* reply);

// True when the name has an owner on the bus.
bool NameHasOwner(GDBusConnection* connection, const std::string& name);

}  // namespace pv::sni::test
