/*
 * Publishes one StatusNotifierItem object on an item's own bus connection and keeps the values it
 * publishes. ExportItem registers the object with a table of handlers whose user data is a
 * heap-held shared pointer to the item. Incoming method calls are checked by interface, name and
 * argument type, answered at once, and then passed to the item's handlers, while property reads
 * are built from the item's stored fields. WithdrawItem clears the handlers before it unregisters
 * the object and stops the registration. ApplyContent rebuilds only the cached values that changed
 * and sends only their change signals.
 */
#include "platform/linux/status_notifier_item.h"

#include <cstring>
#include <functional>

#include "platform/errors.h"

namespace pv::sni {
namespace {

// Every property is declared read-only; the icon-name, overlay and attention properties are
// declared here but are only ever published empty.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr char kCategory[] = "Hardware";
constexpr char kScrollVertical[] = "vertical";
constexpr char kScrollHorizontal[] = "horizontal";

GDBusInterfaceInfo* ItemInterfaceInfo() {
    // Parsed once; the text is ours, so a failure is a programming error caught by every test.
    static const glib::TNodeInfo node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    // Null when the text fails to parse or holds no interface of that name; ExportItem turns that
    // into an error.
    return node ? g_dbus_node_info_lookup_interface(node.get(), kItemInterface) : nullptr;
}

// An empty array of the pixmap type, returned for the overlay and attention pictures that the item
// never has.
GVariant* NoPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

using TPointHandler = std::function<void(std::uint32_t, int, int)>;

// Copies the handler before calling it: a handler may take the item or the whole service down.
void CallPointHandler(TPointHandler handler, std::uint32_t icon, GVariant* parameters) {
    gint32 x = 0;
    gint32 y = 0;
    // The parameters were already checked as (ii) in OnMethodCall, so this read cannot fail and
    // always fills x and y.
    g_variant_get(parameters, "(ii)", &x, &y);
    // An unset handler is skipped, so the call is still answered normally.
    if (handler) handler(icon, x, y);
}

void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                  const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                  gpointer userData) {
    // Copies the shared pointer out of the user data, because unregistering the object during a
    // handler frees that user-data pointer.
    const TItemPtr item = *static_cast<TItemPtr*>(userData);  // kept while the handler runs
    // A call on any other interface name gets UnknownInterface and is never passed to a handler.
    if (std::strcmp(interfaceName, kItemInterface) != 0) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE,
                                              "No such interface");
        return;
    }
    const bool point = std::strcmp(method, "Activate") == 0 || std::strcmp(method, "SecondaryActivate") == 0 ||
                       std::strcmp(method, "ContextMenu") == 0;
    const bool scroll = std::strcmp(method, "Scroll") == 0;
    if (!point && !scroll) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "No such method");
        return;
    }
    // g_variant_get below needs the exact type: the three point methods take (ii) and Scroll takes
    // (is); any other shape is refused here.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE(point ? "(ii)" : "(is)"))) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "Wrong arguments for %s", method);
        return;
    }
    TScrollOrientation orientation = TScrollOrientation::Vertical;
    gint32 delta = 0;
    if (scroll) {
        const gchar* name = nullptr;
        // &s borrows the string from parameters without copying it, so name stays valid only as
        // long as parameters does.
        g_variant_get(parameters, "(i&s)", &delta, &name);
        // The match ignores case, so "Horizontal" and "VERTICAL" are accepted; any other word is
        // refused before a handler runs.
        if (g_ascii_strcasecmp(name, kScrollHorizontal) == 0) {
            orientation = TScrollOrientation::Horizontal;
        } else if (g_ascii_strcasecmp(name, kScrollVertical) != 0) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "Orientation must be \"vertical\" or \"horizontal\"");
            return;
        }
    }
    // WithdrawItem nulls Handlers, so a call that arrives while the item is being taken down gets
    // an error and reaches no handler.
    if (item->Handlers == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                              "The item is being removed");
        return;
    }
    const TPanelHandlers& handlers = *item->Handlers;
    // The answer goes first: what the handler does (a menu, a window) is not the caller's wait.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    try {
        if (scroll) {
            // The handler is copied into a local for the same reason as in CallPointHandler.
            if (auto handler = handlers.Scroll) handler(item->Icon, delta, orientation);
        } else if (std::strcmp(method, "Activate") == 0) {
            CallPointHandler(handlers.Activate, item->Icon, parameters);
        } else if (std::strcmp(method, "SecondaryActivate") == 0) {
            CallPointHandler(handlers.SecondaryActivate, item->Icon, parameters);
        } else {
            // Only ContextMenu can reach this branch, because point is true for just the three
            // names tested above.
            CallPointHandler(handlers.ContextMenu, item->Icon, parameters);
        }
    } catch (...) {
        ReportException();  // no exception crosses GLib's frames
    }
}

GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                        GError** error, gpointer userData) {
    // Read by reference: every property is built fresh from the item's current fields on each
    // read.
    const TItem& item = **static_cast<TItemPtr*>(userData);
    const auto is = [name](const char* property) { return std::strcmp(name, property) == 0; };
    if (is("Category")) return g_variant_new_string(kCategory);
    if (is("Id")) return g_variant_new_string(item.Id.c_str());
    // Title is the first part of the tip, as stored by ApplyContent.
    if (is("Title")) return g_variant_new_string(item.Title.c_str());
    if (is("Status")) return g_variant_new_string(StatusName(item.Status));
    if (is("WindowId")) return g_variant_new_int32(0);
    // The cached value that ApplyContent built, so a read converts no pictures.
    if (is("IconPixmap")) return item.Pixmaps.Ref();
    if (is("ToolTip")) return item.ToolTip.Ref();
    if (is("ItemIsMenu")) return g_variant_new_boolean(FALSE);
    // The path depends only on whether the item has a menu object.
    if (is("Menu")) return g_variant_new_object_path(item.Menu ? kMenuPath : kNoMenuPath);
    if (is("IconName") || is("OverlayIconName") || is("AttentionIconName") || is("AttentionMovieName"))
        return g_variant_new_string("");
    if (is("OverlayIconPixmap") || is("AttentionIconPixmap")) return NoPixmaps();
    // A name that none of the checks above matched.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
    return nullptr;
}

gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       GError** error, gpointer) {
    // Every write is refused, matching the read access declared in the introspection text.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "The item's properties are read-only");
    return FALSE;
}

const GDBusInterfaceVTable kItemVTable = {OnMethodCall, OnGetProperty, OnSetProperty, {}};

// Deletes the heap shared pointer handed over at registration, which drops the object's hold on
// the item.
void FreeItemReference(gpointer reference) { delete static_cast<TItemPtr*>(reference); }

void Signal(TItem& item, const char* name, GVariant* parameters = nullptr) {
    // A null destination sends the signal to every listener on the bus.
    g_dbus_connection_emit_signal(item.Connection.get(), nullptr, kItemPath, kItemInterface, name, parameters,
                                  nullptr);
}

}  // namespace

bool ExportItem(const TItemPtr& item, GError** error) {
    GDBusInterfaceInfo* info = ItemInterfaceInfo();
    // The error is set here so the caller can report it the same way as a bus refusal.
    if (info == nullptr) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "The item's interface description is broken");
        return false;
    }
    // The object owns a new TItemPtr as its user data, and FreeItemReference deletes it when the
    // object is unregistered.
    item->Registration = g_dbus_connection_register_object(item->Connection.get(), kItemPath, info, &kItemVTable,
                                                           new TItemPtr(item), FreeItemReference, error);
    // A registration id of 0 means the bus refused the object, and the error has been set.
    return item->Registration != 0;
}

void WithdrawItem(TItem& item) {
    // Cleared first, so any call dispatched from here on is refused instead of reaching the
    // handlers.
    item.Handlers = nullptr;
    if (item.Registration != 0) {
        g_dbus_connection_unregister_object(item.Connection.get(), item.Registration);
        // Reset to 0 so that a later withdraw skips unregistering again.
        item.Registration = 0;
    }
    StopRegistering(item);
}

void StopRegistering(TItem& item) {
    // Cancels the call that is in flight before the handle is dropped.
    if (item.Registering) g_cancellable_cancel(item.Registering.get());
    item.Registering.reset();
    if (item.RetryTimer != nullptr) {
        // g_source_destroy takes the timer out of the main context, and the unref drops the
        // pointer's own reference.
        g_source_destroy(item.RetryTimer);
        g_source_unref(item.RetryTimer);
        item.RetryTimer = nullptr;
    }
}

void ApplyContent(TItem& item, const TPanelIcon& content, bool signal) {
    // Compared as given (every picture is valid by now, so the published value follows the given
    // one): an idle period gives the same pictures and tip again, and nothing is built.
    const bool newIcon = item.Pixmaps.Empty() || content.Pictures != item.Pictures;
    if (newIcon) {
        item.Pixmaps = PixmapsValue(content.Pictures);
        item.Pictures = content.Pictures;
    }
    bool newToolTip = false;
    bool newTitle = false;
    // SplitTip runs only when the given text differs from the stored text or no tooltip has been
    // built yet.
    if (item.ToolTip.Empty() || content.Tip != item.Tip) {
        const TTipText tip = SplitTip(content.Tip);
        // A new text that gives the same Title but a different Body sends NewToolTip but not
        // NewTitle.
        newToolTip = item.ToolTip.Empty() || tip.Title != item.Title || tip.Body != item.Body;
        newTitle = tip.Title != item.Title;
        if (newToolTip) item.ToolTip = ToolTipValue(tip);
        item.Title = tip.Title;
        item.Body = tip.Body;
        item.Tip = content.Tip;
    }
    // The status is compared on every apply, whether or not the tip changed.
    const bool newStatus = content.Status != item.Status;
    item.Status = content.Status;
    // Without signal, or before a connection exists, the values are stored but nothing is sent.
    if (!signal || !item.Connection) return;
    if (newIcon) Signal(item, "NewIcon");
    if (newToolTip) Signal(item, "NewToolTip");
    if (newTitle) Signal(item, "NewTitle");
    // NewStatus is the only signal here that carries an argument: the new status name.
    if (newStatus) Signal(item, "NewStatus", g_variant_new("(s)", StatusName(item.Status)));
}

}  // namespace pv::sni
