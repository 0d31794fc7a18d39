#pragma once
// The desktop's settings portal for the tests: owns org.freedesktop.portal.Desktop on a connection
// of its own (served on the thread's default main context), answers Settings.Read for the colour
// scheme in the form it is told to, and sends SettingChanged.
#include <cstdint>

#include "platform/linux/glib_handles.h"

namespace pv::linuxsys::test {

// How Read answers.
enum class TReadForm {
    Variant,        // (v) holding the number: today's portals
    DoubleVariant,  // (v) holding a variant holding the number: older portals
    TextValue,      // (v) holding a string: not a scheme
    NotFound,       // the portal's error for a setting it does not have
};

// Sends a SettingChanged signal from a connection, to everybody (destination nullptr) or to one.
void EmitSettingChanged(GDBusConnection* connection, const char* destination, const char* nameSpace,
                        const char* key, GVariant* value);

class TFakePortal {
public:
    TFakePortal(TReadForm form, std::uint32_t scheme);
    ~TFakePortal() noexcept;
    TFakePortal(const TFakePortal&) = delete;
    TFakePortal& operator=(const TFakePortal&) = delete;

    bool OwnsName() const { return OwnsName_; }
    int Reads() const { return Reads_; }
    // Changes the scheme and announces it, as the portal does when the user switches.
    void Switch(std::uint32_t scheme);
    // Announces a setting of its own choosing (another key, a value of another shape).
    void Announce(const char* nameSpace, const char* key, GVariant* value);

private:
    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

    TReadForm Form_;
    std::uint32_t Scheme_;
    glib::TConnection Connection_;
    glib::TNodeInfo Node_;
    guint Registration_ = 0;
    bool OwnsName_ = false;
    int Reads_ = 0;
};

}  // namespace pv::linuxsys::test
