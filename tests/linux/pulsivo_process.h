#pragma once
// The real pulsivo, started by a test in a settings folder of the test's own, on the test's
// private session bus, with a folder of stand-in programs first on PATH.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pv::linuxapp::test {

// How long a started program may take to show its first panel item (it runs with sanitizers).
inline constexpr int kStartTimeoutMs = 20000;
// The all-interfaces entry's key, which its panel item's Id holds.
inline constexpr char kAllKey[] = "{PULSIVO-ALL}";

class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return Path_; }

private:
    std::filesystem::path Path_;
};

class TPulsivoProcess {
public:
    // `home` holds config/ (XDG_CONFIG_HOME), bin/ (first on PATH) and stderr.txt.
    TPulsivoProcess(const std::filesystem::path& home, std::vector<std::string> arguments,
                    std::vector<std::string> extraEnvironment = {});
    ~TPulsivoProcess();  // kills a process still running
    TPulsivoProcess(const TPulsivoProcess&) = delete;
    TPulsivoProcess& operator=(const TPulsivoProcess&) = delete;

    bool Started() const { return Pid_ > 0; }
    pid_t Pid() const { return Pid_; }
    // Runs the main context until the process ended (or the time is up): its exit status, or
    // nullopt when it is still running or ended by a signal (then the signal is in Signal()).
    std::optional<int> WaitForExit(int timeoutMs);
    int Signal() const { return Signal_; }
    bool Running();
    void SendSignal(int signal);
    std::string StandardError() const;
    // Runs the main context until the process holds back the signal (it has reached its own code),
    // or the time is up; false then.
    bool WaitUntilHolding(int signal, int timeoutMs);

private:
    std::filesystem::path Home_;
    pid_t Pid_ = -1;
    bool Ended_ = false;
    std::optional<int> Status_;
    int Signal_ = 0;
};

// The settings folder pulsivo uses under a home of TPulsivoProcess.
std::filesystem::path SettingsFolder(const std::filesystem::path& home);

// Writes an executable stand-in `name` into home/bin that appends its arguments, one line per
// call, to home/<name>.calls.
void MakeRecordingProgram(const std::filesystem::path& home, const std::string& name);
std::vector<std::string> RecordedCalls(const std::filesystem::path& home, const std::string& name);

}  // namespace pv::linuxapp::test
