#include "platform/linux/dbus_menu.h"

#include <cstring>
#include <deque>
#include <vector>

#include "platform/errors.h"

namespace pv::linuxsys {
namespace {

constexpr char kIntrospection[] = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

constexpr char kClickedEvent[] = "clicked";
constexpr char kTextDirection[] = "ltr";
constexpr char kStatusNormal[] = "normal";

GDBusInterfaceInfo* MenuInterfaceInfo() {
    // Parsed once; the text is ours, so a failure is a programming error caught by every test.
    static const glib::TNodeInfo node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    return node ? g_dbus_node_info_lookup_interface(node.get(), kDbusMenuInterface) : nullptr;
}

// The property names a call asks for; empty means all.
using TNameFilter = std::vector<std::string>;

bool Wanted(const TNameFilter& filter, const std::string& name) {
    if (filter.empty()) return true;
    for (const std::string& n : filter)
        if (n == name) return true;
    return false;
}

GVariant* PropertyMap(const dbusmenu::TProperties& properties, const TNameFilter& filter) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : properties)
        if (Wanted(filter, name)) g_variant_builder_add(&builder, "{sv}", name.c_str(), value.Get());
    return g_variant_builder_end(&builder);
}

// The ids of an (ai) array; false when there are more than the limit.
bool ReadIds(GVariant* array, std::vector<std::int32_t>& ids) {
    gsize count = 0;
    const auto* values = static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
    if (count > kMaxDbusMenuListLength) return false;
    ids.assign(values, values + count);
    return true;
}

bool ReadNames(GVariant* array, TNameFilter& names) {
    if (g_variant_n_children(array) > kMaxDbusMenuListLength) return false;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* name = nullptr;
    while (g_variant_iter_next(&iter, "&s", &name)) names.emplace_back(name);
    return true;
}

GVariant* IdArray(const std::vector<std::int32_t>& ids) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

void InvalidArgs(GDBusMethodInvocation* invocation, const char* message) {
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, message);
}

}  // namespace

struct TDbusMenu::TImpl : std::enable_shared_from_this<TDbusMenu::TImpl> {
    glib::TConnection Connection;
    std::string Path;
    guint Registration = 0;
    TDbusMenuHandlers Handlers;
    TItemKeyMaker Keys;
    dbusmenu::TItemIds Ids;
    dbusmenu::TIconDataCache Icons;
    dbusmenu::TNodes Nodes;
    std::uint32_t Revision = 1;
    // Clicks answered and not yet run, and the idle callback that runs them one per dispatch.
    std::deque<TMenuChoice> Clicks;
    guint ClickIdle = 0;
    bool Exported = false;

    const dbusmenu::TNode* Find(std::int32_t id) const {
        const auto it = Nodes.find(id);
        return it == Nodes.end() ? nullptr : &it->second;
    }

    void SetMenu(const TMenuItem& root) {
        dbusmenu::TNodes nodes = dbusmenu::BuildNodes(root, Keys, Ids, Icons);
        if (!dbusmenu::SameLayout(Nodes, nodes)) {
            // The host reads the whole layout again, properties included.
            Nodes = std::move(nodes);
            ++Revision;
            Emit("LayoutUpdated", g_variant_new("(ui)", Revision, kMenuRootId));
            return;
        }
        const std::vector<dbusmenu::TPropertyChange> changes = dbusmenu::PropertyChanges(Nodes, nodes);
        Nodes = std::move(nodes);
        if (changes.empty()) return;
        GVariantBuilder updated;
        GVariantBuilder removed;
        g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
        g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
        for (const dbusmenu::TPropertyChange& change : changes) {
            if (!change.Updated.empty())
                g_variant_builder_add(&updated, "(i@a{sv})", change.Id, PropertyMap(change.Updated, {}));
            if (change.Removed.empty()) continue;
            GVariantBuilder names;
            g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
            for (const std::string& name : change.Removed) g_variant_builder_add(&names, "s", name.c_str());
            g_variant_builder_add(&removed, "(ias)", change.Id, &names);
        }
        Emit("ItemsPropertiesUpdated",
             g_variant_new("(@a(ia{sv})@a(ias))", g_variant_builder_end(&updated), g_variant_builder_end(&removed)));
    }

    void Emit(const char* signal, GVariant* parameters) {
        glib::TVariant held(parameters);  // released also when there is no object to send from
        if (!Exported) return;
        g_dbus_connection_emit_signal(Connection.get(), nullptr, Path.c_str(), kDbusMenuInterface, signal,
                                      held.Get(), nullptr);
    }

    // (ia{sv}av) of the node and `depth` levels below it (-1: all).
    GVariant* Layout(std::int32_t id, const dbusmenu::TNode& node, std::int32_t depth,
                     const TNameFilter& filter) const {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (depth != 0) {
            for (std::int32_t child : node.Children)
                if (const dbusmenu::TNode* sub = Find(child))
                    g_variant_builder_add(&children, "v", Layout(child, *sub, depth < 0 ? depth : depth - 1, filter));
        }
        return g_variant_new("(i@a{sv}av)", id, PropertyMap(node.Properties, filter), &children);
    }

    // Queues a click on the item; false for an unknown id. Clicks on what cannot run are dropped.
    bool Event(std::int32_t id, const char* eventId) {
        const dbusmenu::TNode* node = Find(id);
        if (node == nullptr) return false;
        if (std::strcmp(eventId, kClickedEvent) != 0 || !node->Clickable) return true;
        if (Clicks.size() >= kMaxDbusMenuListLength) return true;  // a flood of clicks runs what came first
        Clicks.push_back(node->Choice);
        if (ClickIdle == 0) ClickIdle = g_idle_add(&TImpl::RunClick, this);
        return true;
    }

    static gboolean RunClick(gpointer data) {
        auto& impl = *static_cast<TImpl*>(data);
        TMenuChoice choice = std::move(impl.Clicks.front());
        impl.Clicks.pop_front();
        const bool more = !impl.Clicks.empty();
        if (!more) impl.ClickIdle = 0;
        // The handler may give a new menu or take the whole menu down: nothing of `impl` is used
        // after it.
        const auto handler = impl.Handlers.Activated;
        try {
            if (handler) handler(choice);
        } catch (...) {
            ReportException();  // no exception crosses GLib's frames
        }
        return more ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    // Lets the caller refresh the menu; true when the layout changed meanwhile.
    bool AboutToShow() {
        const std::uint32_t before = Revision;
        const auto handler = Handlers.AboutToShow;
        try {
            if (handler) handler();
        } catch (...) {
            ReportException();
        }
        return Revision != before;
    }

    void OnMethodCall(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void GetLayout(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void GetGroupProperties(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void GetProperty(GVariant* parameters, GDBusMethodInvocation* invocation) const;
    void EventGroup(GVariant* parameters, GDBusMethodInvocation* invocation);
    void AboutToShowGroup(GVariant* parameters, GDBusMethodInvocation* invocation);
};

using TImplPtr = std::shared_ptr<TDbusMenu::TImpl>;

void TDbusMenu::TImpl::GetLayout(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    gint32 parentId = 0;
    gint32 depth = 0;
    GVariant* rawNames = nullptr;
    g_variant_get(parameters, "(ii@as)", &parentId, &depth, &rawNames);
    const glib::TVariant names(rawNames);
    TNameFilter filter;
    const dbusmenu::TNode* parent = Find(parentId);
    if (parent == nullptr) return InvalidArgs(invocation, "No menu item has this id");
    if (depth < -1 || depth > kMaxLayoutDepth) return InvalidArgs(invocation, "The recursion depth is out of range");
    if (!ReadNames(names.Get(), filter)) return InvalidArgs(invocation, "Too many property names");
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", Revision, Layout(parentId, *parent, depth, filter)));
}

void TDbusMenu::TImpl::GetGroupProperties(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    GVariant* rawIds = nullptr;
    GVariant* rawNames = nullptr;
    g_variant_get(parameters, "(@ai@as)", &rawIds, &rawNames);
    const glib::TVariant idArray(rawIds);
    const glib::TVariant names(rawNames);
    std::vector<std::int32_t> ids;
    TNameFilter filter;
    if (!ReadIds(idArray.Get(), ids)) return InvalidArgs(invocation, "Too many ids");
    if (!ReadNames(names.Get(), filter)) return InvalidArgs(invocation, "Too many property names");
    if (ids.empty()) {  // every item
        for (const auto& [id, node] : Nodes) ids.push_back(id);
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("a(ia{sv})"));
    bool any = false;
    for (std::int32_t id : ids) {
        // An id that went away just now is left out: the host learns of it from LayoutUpdated.
        if (const dbusmenu::TNode* node = Find(id)) {
            g_variant_builder_add(&items, "(i@a{sv})", id, PropertyMap(node->Properties, filter));
            any = true;
        }
    }
    if (!any && !ids.empty()) {
        g_variant_builder_clear(&items);
        return InvalidArgs(invocation, "No menu item has any of these ids");
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &items));
}

void TDbusMenu::TImpl::GetProperty(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const dbusmenu::TNode* node = Find(id);
    if (node == nullptr) return InvalidArgs(invocation, "No menu item has this id");
    const auto it = node->Properties.find(std::string_view(name));
    if (it == node->Properties.end()) return InvalidArgs(invocation, "The item has no such property");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", it->second.Get()));
}

void TDbusMenu::TImpl::EventGroup(GVariant* parameters, GDBusMethodInvocation* invocation) {
    GVariant* rawEvents = nullptr;
    g_variant_get(parameters, "(@a(isvu))", &rawEvents);
    const glib::TVariant events(rawEvents);
    if (g_variant_n_children(events.Get()) > kMaxDbusMenuListLength) return InvalidArgs(invocation, "Too many events");
    std::vector<std::int32_t> errors;
    GVariantIter iter;
    g_variant_iter_init(&iter, events.Get());
    gint32 id = 0;
    const gchar* eventId = nullptr;
    // The answer is built first: the clicks run from the idle callback anyway.
    while (g_variant_iter_next(&iter, "(i&svu)", &id, &eventId, nullptr, nullptr))
        if (!Event(id, eventId)) errors.push_back(id);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", IdArray(errors)));
}

void TDbusMenu::TImpl::AboutToShowGroup(GVariant* parameters, GDBusMethodInvocation* invocation) {
    GVariant* rawIds = nullptr;
    g_variant_get(parameters, "(@ai)", &rawIds);
    const glib::TVariant idArray(rawIds);
    std::vector<std::int32_t> ids;
    if (!ReadIds(idArray.Get(), ids)) return InvalidArgs(invocation, "Too many ids");
    std::vector<std::int32_t> known;
    std::vector<std::int32_t> errors;
    for (std::int32_t id : ids) (Find(id) != nullptr ? known : errors).push_back(id);
    std::vector<std::int32_t> updates;
    if (!known.empty() && AboutToShow()) {
        // Of the menus asked for, those that are still there need reading again.
        for (std::int32_t id : known)
            if (Find(id) != nullptr) updates.push_back(id);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", IdArray(updates), IdArray(errors)));
}

void TDbusMenu::TImpl::OnMethodCall(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const auto is = [method](const char* name) { return std::strcmp(method, name) == 0; };
    const auto takes = [parameters](const char* signature) {
        return g_variant_is_of_type(parameters, G_VARIANT_TYPE(signature)) != FALSE;
    };
    if (!Exported) {
        g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                      "The menu is being removed");
        return;
    }
    // The bus checks the arguments against the interface's description; checked again here, so
    // that no call reaches the readers below with other types.
    if (is("GetLayout") && takes("(iias)")) return GetLayout(parameters, invocation);
    if (is("GetGroupProperties") && takes("(aias)")) return GetGroupProperties(parameters, invocation);
    if (is("GetProperty") && takes("(is)")) return GetProperty(parameters, invocation);
    if (is("EventGroup") && takes("(a(isvu))")) return EventGroup(parameters, invocation);
    if (is("AboutToShowGroup") && takes("(ai)")) return AboutToShowGroup(parameters, invocation);
    if (is("Event") && takes("(isvu)")) {
        gint32 id = 0;
        const gchar* eventId = nullptr;
        g_variant_get(parameters, "(i&svu)", &id, &eventId, nullptr, nullptr);
        if (!Event(id, eventId)) return InvalidArgs(invocation, "No menu item has this id");
        return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    if (is("AboutToShow") && takes("(i)")) {
        gint32 id = 0;
        g_variant_get(parameters, "(i)", &id);
        if (Find(id) == nullptr) return InvalidArgs(invocation, "No menu item has this id");
        const bool changed = AboutToShow();
        return g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", changed ? TRUE : FALSE));
    }
    InvalidArgs(invocation, "Unknown method or wrong arguments");
}

namespace {

void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer userData) {
    // The bus calls no handler of an object once it is withdrawn, which the owner does before the
    // module goes; the reference keeps it while a handler takes the menu down.
    const TImplPtr impl = static_cast<TDbusMenu::TImpl*>(userData)->shared_from_this();
    impl->OnMethodCall(method, parameters, invocation);
}

GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                        GError** error, gpointer) {
    const auto is = [name](const char* property) { return std::strcmp(name, property) == 0; };
    if (is("Version")) return g_variant_new_uint32(kDbusMenuVersion);
    if (is("TextDirection")) return g_variant_new_string(kTextDirection);
    if (is("Status")) return g_variant_new_string(kStatusNormal);
    if (is("IconThemePath")) return g_variant_new_strv(nullptr, 0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
    return nullptr;
}

gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       GError** error, gpointer) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "The menu's properties are read-only");
    return FALSE;
}

const GDBusInterfaceVTable kMenuVTable = {OnMethodCall, OnGetProperty, OnSetProperty, {}};

}  // namespace

TDbusMenu::TDbusMenu(GDBusConnection* connection, const std::string& path, TDbusMenuHandlers handlers,
                     TItemKeyMaker keys)
    : Impl_(std::make_shared<TImpl>()) {
    Impl_->Connection.reset(G_DBUS_CONNECTION(g_object_ref(connection)));
    Impl_->Path = path;
    Impl_->Handlers = std::move(handlers);
    Impl_->Keys = keys ? std::move(keys) : TItemKeyMaker(DefaultItemKey);
    Impl_->Nodes = dbusmenu::BuildNodes(TMenuItem{}, Impl_->Keys, Impl_->Ids, Impl_->Icons);
    GDBusInterfaceInfo* info = MenuInterfaceInfo();
    if (info == nullptr || !g_variant_is_object_path(path.c_str()))
        throw EError(u"The menu cannot be exported at " + Utf8ToUtf16(path));
    GError* raw = nullptr;
    Impl_->Registration = g_dbus_connection_register_object(connection, path.c_str(), info, &kMenuVTable,
                                                            Impl_.get(), nullptr, &raw);
    const glib::TError error(raw);
    if (Impl_->Registration == 0)
        throw EError(u"The menu cannot be exported at " + Utf8ToUtf16(path) + u": " +
                     Utf8ToUtf16(error ? error->message : "unknown error"));
    Impl_->Exported = true;
}

TDbusMenu::~TDbusMenu() noexcept {
    TImpl& impl = *Impl_;
    impl.Exported = false;
    impl.Handlers = {};
    if (impl.ClickIdle != 0) g_source_remove(impl.ClickIdle);
    impl.ClickIdle = 0;
    impl.Clicks.clear();
    if (impl.Registration != 0) g_dbus_connection_unregister_object(impl.Connection.get(), impl.Registration);
    impl.Registration = 0;
}

void TDbusMenu::SetMenu(const TMenuItem& root) { Impl_->SetMenu(root); }

const std::string& TDbusMenu::Path() const { return Impl_->Path; }

std::uint32_t TDbusMenu::Revision() const { return Impl_->Revision; }

std::int32_t TDbusMenu::ItemId(const std::string& itemKey) const { return Impl_->Ids.Find(itemKey); }

}  // namespace pv::linuxsys
