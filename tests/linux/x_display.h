#pragma once
// A virtual X display of a test's own (Xvfb), and X tools (xdotool) run on it by argument vector.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace pv::linuxapp::test {

class TVirtualDisplay {
public:
    // Starts Xvfb on the first free display number of [first, last]; Name() is empty when none
    // could be started.
    TVirtualDisplay(int first, int last);
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;
    const std::string& Name() const { return Name_; }  // ":151"

    // Runs an X tool on the display and waits for it: its standard output, or nullopt when it failed.
    std::optional<std::string> Run(const std::vector<std::string>& argv, int timeoutSeconds = 10) const;
    // The id of the visible window with exactly this title (waiting for it), or "" when none comes.
    std::string WaitForWindow(const std::string& title, int timeoutSeconds = 10) const;
    // Whether a window with this title is mapped now.
    bool WindowShown(const std::string& title) const;
    // Gives the window the keyboard and types the keys (xdotool names), each as its own stroke.
    bool Keys(const std::string& window, const std::vector<std::string>& keys) const;

private:
    pid_t Server_ = -1;
    std::string Name_;
};

}  // namespace pv::linuxapp::test
