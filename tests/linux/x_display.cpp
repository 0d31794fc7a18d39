#include "linux/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <glib.h>

extern char** environ;

namespace pv::linuxapp::test {

namespace {

std::string SocketOf(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

}  // namespace

TVirtualDisplay::TVirtualDisplay(int first, int last) {
    for (int number = first; number <= last && Name_.empty(); ++number) {
        if (std::filesystem::exists(SocketOf(number)) ||
            std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        const std::string name = ":" + std::to_string(number);
        std::vector<std::string> args{"Xvfb", name, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) return;
        for (int i = 0; i < 100 && !std::filesystem::exists(SocketOf(number)); ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid > 0 && std::filesystem::exists(SocketOf(number))) {
            Server_ = pid;
            Name_ = name;
        } else if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

TVirtualDisplay::~TVirtualDisplay() {
    if (Server_ <= 0) return;
    ::kill(Server_, SIGTERM);
    ::waitpid(Server_, nullptr, 0);
}

std::optional<std::string> TVirtualDisplay::Run(const std::vector<std::string>& argv, int timeoutSeconds) const {
    std::vector<std::string> args{"timeout", std::to_string(timeoutSeconds)};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    gchar** env = g_environ_setenv(g_get_environ(), "DISPLAY", Name_.c_str(), TRUE);
    gchar* out = nullptr;
    gint status = 0;
    const gboolean ran = g_spawn_sync(nullptr, raw.data(), env,
                                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                      nullptr, nullptr, &out, nullptr, &status, nullptr);
    g_strfreev(env);
    std::string text = out != nullptr ? out : "";
    g_free(out);
    if (ran == FALSE || !g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
    return text;
}

std::string TVirtualDisplay::WaitForWindow(const std::string& title, int timeoutSeconds) const {
    const auto out = Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, timeoutSeconds);
    if (!out) return {};
    return out->substr(0, out->find('\n'));
}

bool TVirtualDisplay::WindowShown(const std::string& title) const {
    const auto out = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return out && !out->empty();
}

bool TVirtualDisplay::Keys(const std::string& window, const std::vector<std::string>& keys) const {
    if (!Run({"xdotool", "windowfocus", "--sync", window})) return false;
    for (const std::string& key : keys) {
        if (!Run({"xdotool", "key", "--delay", "60", key})) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return true;
}

}  // namespace pv::linuxapp::test
