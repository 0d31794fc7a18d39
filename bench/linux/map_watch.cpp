// Waits for a top-level window with a given title to be mapped on the X display and prints the
// moment (CLOCK_REALTIME, in nanoseconds) its MapNotify arrived. Prints "ready" once it listens,
// so that a caller starts what it times only then. Exit status 1 when nothing came within the time.
//   map_watch TITLE [TIMEOUT_SECONDS]
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool HasTitle(Display* display, Window window, const char* title) {
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) != 0 && name != nullptr && std::strcmp(name, title) == 0;
    if (name != nullptr) XFree(name);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: map_watch TITLE [TIMEOUT_SECONDS]\n", stderr);
        return 2;
    }
    const int timeoutMs = (argc > 2 ? std::atoi(argv[2]) : 20) * 1000;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("map_watch: no display\n", stderr);
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    const long long end = NowNs() + timeoutMs * 1000000LL;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (NowNs() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && HasTitle(display, event.xmap.window, argv[1])) {
                std::printf("%lld\n", NowNs());
                return 0;
            }
        }
        poll(&fd, 1, 50);
    }
    return 1;
}
