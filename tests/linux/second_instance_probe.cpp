// Starts as the Linux program does: claims the single instance on the session bus; as a second
// start it asks the first to show its settings. Exit status: 0 as the second start (whatever the
// first answered; the error is on standard error), 3 when it found itself first, 4 without a bus.
// Usage: second_instance_probe [timeout in ms]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "linuxapp/single_instance.h"
#include "platform/linux/glib_handles.h"

int main(int argc, char** argv) {
    using namespace pv::linuxapp;
    constexpr int kFoundItselfFirst = 3;
    constexpr int kNoBus = 4;
    const int timeoutMs = argc > 1 ? std::atoi(argv[1]) : kShowSettingsTimeoutMs;
    pv::glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return kNoBus;
    try {
        TSingleInstance instance(bus.get(), {});
        if (instance.Role() == TInstanceRole::First) return kFoundItselfFirst;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return kNoBus;
    }
    RequestOwnerShowSettings(bus.get(), ReportToStandardError, timeoutMs);
    return 0;
}
