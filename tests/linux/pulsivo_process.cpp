/*
 * Runs the pulsivo executable as a child of the test and watches it. The constructor builds argv
 * and an environment, then spawns the program with standard error appended to home/stderr.txt.
 * Running reaps the child with a non-blocking waitpid and records how it ended; WaitForExit,
 * SendSignal and the destructor depend on that state. WaitForExit and WaitUntilHolding poll
 * through RunUntil.
 */
#include "linux/pulsivo_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "linux/bus_test_support.h"

extern char** environ;

namespace pv::linuxapp::test {

TScratchFolder::TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pulsivo-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) Path_ = pattern;
}

TScratchFolder::~TScratchFolder() {
    std::error_code ignored;
    if (!Path_.empty()) std::filesystem::remove_all(Path_, ignored);
}

std::filesystem::path SettingsFolder(const std::filesystem::path& home) { return home / "config" / "pulsivo"; }

TPulsivoProcess::TPulsivoProcess(const std::filesystem::path& home, std::vector<std::string> arguments,
                                 std::vector<std::string> extraEnvironment)
    : Home_(home) {
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "bin");
    std::vector<std::string> args{PV_PULSIVO_EXE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The test's own values first, then the fixed ones, then the rest of the test's environment:
    // each variable once, the first given wins.
    std::vector<std::string> env;
    const auto add = [&env](std::string entry) {
        // The name keeps its '=', so "PATH=" cannot match "PATHX=". An entry without '=' gives an
        // empty name, which every stored entry starts with, so such an entry is kept only when the
        // list is still empty.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& own : env)
            if (own.starts_with(name)) return;
        env.push_back(std::move(entry));
    };
    for (std::string& e : extraEnvironment) add(std::move(e));
    const char* path = std::getenv("PATH");
    add("XDG_CONFIG_HOME=" + (home / "config").string());
    add("PATH=" + (home / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    add("XDG_CURRENT_DESKTOP=XFCE");
    // English texts and the C locale's figures whatever the machine's language: the first start
    // takes the user's language.
    add("LANG=C.UTF-8");
    // Empty values take these names, so the machine's values from environ are dropped below unless
    // the test gave its own.
    add("LC_ALL=");
    add("LC_MESSAGES=");
    add("LC_NUMERIC=");
    add("LANGUAGE=");
    for (char** e = environ; *e != nullptr; ++e) add(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errPath = (home / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // argv[0] is used as a path with no PATH search; on failure Pid_ is -1 and Started() is false.
    if (posix_spawn(&Pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) Pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

TPulsivoProcess::~TPulsivoProcess() {
    if (Pid_ > 0 && !Ended_) {
        ::kill(Pid_, SIGKILL);
        int status = 0;
        ::waitpid(Pid_, &status, 0);
    }
}

bool TPulsivoProcess::Running() {
    if (Pid_ <= 0 || Ended_) return false;
    int status = 0;
    const pid_t r = ::waitpid(Pid_, &status, WNOHANG);
    if (r == Pid_) {
        Ended_ = true;
        // Status_ is set only for a normal exit and Signal_ only for a signal, so a killed process
        // leaves Status_ empty.
        if (WIFEXITED(status)) Status_ = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) Signal_ = WTERMSIG(status);
        return false;
    }
    // A result of 0 means the child is still running; a waitpid error also gives false but leaves
    // Ended_ unset.
    return r == 0;
}

std::optional<int> TPulsivoProcess::WaitForExit(int timeoutMs) {
    sni::test::RunUntil([this] { return !Running(); }, timeoutMs);
    return Status_;
}

void TPulsivoProcess::SendSignal(int signal) {
    // Only a child not yet reaped is signalled, so a process id freed by reaping is not hit.
    if (Running()) ::kill(Pid_, signal);
}

bool TPulsivoProcess::WaitUntilHolding(int signal, int timeoutMs) {
    const std::string status = "/proc/" + std::to_string(Pid_) + "/status";
    return sni::test::RunUntil(
        [&] {
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("SigBlk:", 0) != 0) continue;
                // SigBlk is a hexadecimal mask with bit n-1 for signal n: a blocked SIGTERM (15)
                // sets bit 14, which is 0x4000.
                const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                return (mask >> (signal - 1) & 1) != 0;
            }
            // A missing status file, as after the process has ended, reads as not holding, and
            // polling continues until the timeout.
            return false;
        },
        timeoutMs);
}

std::string TPulsivoProcess::StandardError() const {
    std::ifstream in(Home_ / "stderr.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void MakeRecordingProgram(const std::filesystem::path& home, const std::string& name) {
    std::filesystem::create_directories(home / "bin");
    const std::filesystem::path program = home / "bin" / name;
    std::ofstream out(program);
    // The script appends "$*", its arguments joined by spaces, as one line per call; the log path
    // is single-quoted into it.
    out << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (home / (name + ".calls")).string() << "'\n";
    out.close();
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

std::vector<std::string> RecordedCalls(const std::filesystem::path& home, const std::string& name) {
    std::ifstream in(home / (name + ".calls"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace pv::linuxapp::test
