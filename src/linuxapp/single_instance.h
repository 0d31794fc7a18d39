#pragma once
// One Pulsivo per session: the first start owns a well-known name on the session bus and exports
// an object there; a later start finds the name taken, asks the owner to show its settings window
// and ends.
//
// The object is reachable by every program of the session: GDBus checks every call against the
// introspection data (unknown methods, wrong argument types and counts are refused with
// UnknownMethod and InvalidArgs); the Properties interface is answered here, with UnknownInterface,
// UnknownProperty and PropertyReadOnly (SettingsVisible cannot be set). A request is never more
// than "show the settings window".
//
// Everything runs in the thread's default GLib main context; the handlers are called there.
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

namespace pv::linuxapp {

inline constexpr char kInstanceBusName[] = "org.pulsivo.Pulsivo";
inline constexpr char kInstancePath[] = "/org/pulsivo/Pulsivo";
inline constexpr char kInstanceInterface[] = "org.pulsivo.Pulsivo";
inline constexpr char kShowSettingsMethod[] = "ShowSettings";
inline constexpr char kSettingsVisibleProperty[] = "SettingsVisible";
inline constexpr char kEndingError[] = "org.pulsivo.Pulsivo.Error.Ending";
// How long a second start waits for the owner's answer.
inline constexpr int kShowSettingsTimeoutMs = 5000;

// One line of text for the user (no line break).
using TReport = std::function<void(const std::string& line)>;
// Writes the line to standard error.
void ReportToStandardError(const std::string& line);
// Calls a handler of the composition from a GLib callback: nothing it throws goes back into GLib;
// the error is reported as "pulsivo: <what>: <message>".
void CallHandler(const std::function<void()>& handler, const char* what, const TReport& report) noexcept;

struct TInstanceHandlers {
    std::function<void()> ShowSettings;      // another start asks for the settings window
    std::function<bool()> SettingsVisible;   // whether the settings window is shown now
};

enum class TInstanceRole {
    First,   // this process owns the name: it goes on
    Second,  // another process owns it
};

class TSingleInstance {
public:
    // Exports the object on the connection, then asks for the name without queueing (the
    // answer comes before this returns). As the second start nothing stays exported. Throws
    // std::runtime_error when the bus refuses both the object and the request.
    TSingleInstance(GDBusConnection* connection, TInstanceHandlers handlers, TReport report = ReportToStandardError);
    ~TSingleInstance() noexcept;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    TInstanceRole Role() const;
    // The program can take requests now: a request that came before is carried out (once),
    // before this returns. Until then SettingsVisible reads false and the callback is not asked.
    void Ready();
    // The program's end began: requests are refused with kEndingError, none is carried out.
    void Ending();
    // The settings window was shown or hidden: PropertiesChanged follows when the value differs
    // from the one last published.
    void SettingsVisibilityChanged();

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl_;
};

// The second start's request: calls ShowSettings on the name's owner and waits for its answer
// (at most timeoutMs). False, and one line reported, on an error or no answer.
bool RequestOwnerShowSettings(GDBusConnection* connection, const TReport& report = ReportToStandardError,
                              int timeoutMs = kShowSettingsTimeoutMs);

}  // namespace pv::linuxapp
