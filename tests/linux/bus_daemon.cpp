/*
 * Runs a private dbus-daemon as a child process and reads the address it prints, which Connect
 * then uses to open client connections. Stop or the destructor ends the daemon. TSystemBusAddress
 * points DBUS_SYSTEM_BUS_ADDRESS at another address for its lifetime, then puts back the earlier
 * state, set or unset.
 */
#include "linux/bus_daemon.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace pv::linuxapp::test {

namespace {
constexpr char kSystemBusVariable[] = "DBUS_SYSTEM_BUS_ADDRESS";
}

TBusDaemon::TBusDaemon() {
    std::string config = std::string("--config-file=") + PV_TEST_BUS_CONFIG;
    // --nofork keeps the daemon itself as the spawned child, so Pid_ is the process that Stop
    // signals. --print-address=1 sends the address to the stdout pipe read below.
    const char* argv[] = {PV_DBUS_DAEMON, config.c_str(), "--nofork", "--print-address=1", nullptr};
    GPid pid = 0;
    gint out = -1;
    GError* raw = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status for the waitpid in Stop.
    const bool started = g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                                  static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &pid, nullptr, &out,
                                                  nullptr, &raw);
    glib::TError error(raw);
    if (!started) {
        ADD_FAILURE() << "dbus-daemon did not start: " << error->message;
        return;
    }
    Pid_ = pid;
    // Its complaints (it may not raise its file limit here) stay out of the tests' output. It writes
    // its address as one line once it listens.
    FILE* stream = fdopen(out, "r");
    char line[1024] = {};
    if (stream == nullptr || std::fgets(line, sizeof line, stream) == nullptr) {
        ADD_FAILURE() << "dbus-daemon gave no address";
    } else {
        // strcspn stops at the newline, so Address_ holds the address without it.
        Address_.assign(line, std::strcspn(line, "\n"));
    }
    if (stream != nullptr) std::fclose(stream);
}

TBusDaemon::~TBusDaemon() {
    Stop();
}

glib::TConnection TBusDaemon::Connect() const {
    // A daemon that never started leaves Address_ empty, and the caller gets a null connection
    // without any connect attempt.
    if (Address_.empty()) return {};
    return glib::TConnection(g_dbus_connection_new_for_address_sync(
        Address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

void TBusDaemon::Stop() {
    // Pid_ is -1 after a failed start or an earlier Stop, so the destructor that follows an
    // explicit Stop does nothing.
    if (Pid_ <= 0) return;
    kill(Pid_, SIGTERM);
    int status = 0;
    // Blocks until the daemon has exited, so the bus is gone when Stop returns.
    waitpid(Pid_, &status, 0);
    Pid_ = -1;
}

TSystemBusAddress::TSystemBusAddress(const std::string& address) {
    // Records whether the variable was set, so the destructor can unset it instead of leaving an
    // empty value behind.
    if (const char* old = std::getenv(kSystemBusVariable)) {
        HadValue_ = true;
        OldValue_ = old;
    }
    setenv(kSystemBusVariable, address.c_str(), 1);
}

TSystemBusAddress::~TSystemBusAddress() {
    if (HadValue_) {
        setenv(kSystemBusVariable, OldValue_.c_str(), 1);
    } else {
        unsetenv(kSystemBusVariable);
    }
}

}  // namespace pv::linuxapp::test
