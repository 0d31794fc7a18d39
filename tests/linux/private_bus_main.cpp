// The tests of the Linux backend own the session bus they run on: they take names on it, start
// and stop a watcher, and make calls a real panel would see. They run only when the test command
// made that bus for them (dbus-run-session, which passes the flag on).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr char kPrivateBusFlag[] = "--private-session-bus";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    bool privateBus = false;
    for (int i = 1; i < argc; ++i) privateBus = privateBus || std::strcmp(argv[i], kPrivateBusFlag) == 0;
    if (!privateBus) {
        std::fprintf(stderr, "Run me as: dbus-run-session -- %s %s [gtest options]\n", argv[0], kPrivateBusFlag);
        return 2;
    }
    return RUN_ALL_TESTS();
}
