#pragma once
// Owners of GLib's reference-counted and allocated objects: one unique_ptr type per kind, so
// that every early return and exception releases what was taken.
#include <gio/gio.h>

#include <memory>

namespace pv::glib {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* info) const noexcept { g_dbus_node_info_unref(info); }
};
struct Free {
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};

using TConnection = std::unique_ptr<GDBusConnection, ObjectUnref>;
using TCancellable = std::unique_ptr<GCancellable, ObjectUnref>;
using TError = std::unique_ptr<GError, ErrorFree>;
using TNodeInfo = std::unique_ptr<GDBusNodeInfo, NodeInfoUnref>;
using TString = std::unique_ptr<gchar, Free>;

// A value held with its own reference: a floating value is sunk, a full one taken over.
class TVariant {
public:
    TVariant() = default;
    explicit TVariant(GVariant* value) : Value_(value != nullptr ? g_variant_take_ref(value) : nullptr) {}
    GVariant* Get() const { return Value_.get(); }
    // A new reference for an API that takes one (a property getter's return value).
    GVariant* Ref() const { return Value_ ? g_variant_ref(Value_.get()) : nullptr; }
    bool Empty() const { return !Value_; }

private:
    std::unique_ptr<GVariant, VariantUnref> Value_;
};

}  // namespace pv::glib
