#pragma once
// A message bus of a test's own (dbus-daemon with the tests' configuration): it stands in for the
// system bus, or for a session bus that the test ends. It stops when the object goes.
#include <sys/types.h>

#include <string>

#include "platform/linux/glib_handles.h"

namespace pv::linuxapp::test {

class TBusDaemon {
public:
    TBusDaemon();  // fails the test (ADD_FAILURE) when the daemon does not start; Address() is then ""
    ~TBusDaemon();
    TBusDaemon(const TBusDaemon&) = delete;
    TBusDaemon& operator=(const TBusDaemon&) = delete;

    const std::string& Address() const { return Address_; }
    // A new connection of its own to this bus (null when it cannot connect).
    glib::TConnection Connect() const;
    // Ends the daemon now (its connections see the bus close).
    void Stop();

private:
    pid_t Pid_ = -1;
    std::string Address_;
};

// Points DBUS_SYSTEM_BUS_ADDRESS at an address while it lives, and puts the old value back.
class TSystemBusAddress {
public:
    explicit TSystemBusAddress(const std::string& address);
    ~TSystemBusAddress();
    TSystemBusAddress(const TSystemBusAddress&) = delete;
    TSystemBusAddress& operator=(const TSystemBusAddress&) = delete;

private:
    bool HadValue_ = false;
    std::string OldValue_;
};

}  // namespace pv::linuxapp::test
