// The smallest GTK 3 window of our own, shown the way pulsivo shows its settings window: a process
// on GLib's main loop that loads and initialises GTK only when asked, over D-Bus, to show its
// window (the method Show of org.pulsivo.BenchWindow at /org/pulsivo/BenchWindow on the session
// bus). GTK is opened by its absolute path, as pulsivo opens its window's module; the window is a
// GtkWindow with one label, titled "Bench window".
#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdio>

namespace {

constexpr char kName[] = "org.pulsivo.BenchWindow";
constexpr char kPath[] = "/org/pulsivo/BenchWindow";
constexpr char kIntrospection[] =
    "<node><interface name='org.pulsivo.BenchWindow'><method name='Show'/></interface></node>";

// The few GTK calls the window needs, bound at the first show.
struct TGtk {
    int (*InitCheck)(int*, char***) = nullptr;
    void* (*WindowNew)(int) = nullptr;
    void (*SetTitle)(void*, const char*) = nullptr;
    void* (*LabelNew)(const char*) = nullptr;
    void (*Add)(void*, void*) = nullptr;
    void (*ShowAll)(void*) = nullptr;
    void (*Present)(void*) = nullptr;
};

TGtk Gtk;
void* Window = nullptr;

template <typename T>
bool Bind(void* library, const char* name, T& function) {
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

const char* ShowWindow() {
    if (Window != nullptr) {
        Gtk.Present(Window);
        return nullptr;
    }
    void* gtk = dlopen(PV_GTK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (gtk == nullptr) return "GTK cannot be loaded";
    if (!Bind(gtk, "gtk_init_check", Gtk.InitCheck) || !Bind(gtk, "gtk_window_new", Gtk.WindowNew) ||
        !Bind(gtk, "gtk_window_set_title", Gtk.SetTitle) || !Bind(gtk, "gtk_label_new", Gtk.LabelNew) ||
        !Bind(gtk, "gtk_container_add", Gtk.Add) || !Bind(gtk, "gtk_widget_show_all", Gtk.ShowAll) ||
        !Bind(gtk, "gtk_window_present", Gtk.Present))
        return "GTK lacks a function";
    if (Gtk.InitCheck(nullptr, nullptr) == 0) return "GTK cannot open the display";
    Window = Gtk.WindowNew(0);
    Gtk.SetTitle(Window, "Bench window");
    Gtk.Add(Window, Gtk.LabelNew("A label of the bench's window"));
    Gtk.ShowAll(Window);
    Gtk.Present(Window);
    return nullptr;
}

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
            GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "Show") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
        return;
    }
    if (const char* error = ShowWindow()) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.pulsivo.BenchWindow.Error", error);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "minimal_gtk_window: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    const GDBusInterfaceVTable vtable{OnCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
    g_bus_own_name_on_connection(bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
