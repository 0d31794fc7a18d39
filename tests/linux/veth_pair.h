#pragma once
// A veth pair of a test's own: the near end in the test's network namespace, the far end in a
// namespace the pair creates; both removed at the end. Raw Ethernet frames go from one end to the
// other only. Creating them needs root (or CAP_NET_ADMIN); Create says why it could not.
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pv::linuxnet::test {

using TMacAddress = std::array<std::uint8_t, 6>;

// Runs `work` on a thread of its own inside the named network namespace (/var/run/netns/NAME);
// false, with `work` not run, when the namespace cannot be entered.
template <typename Work> bool RunInNamespace(const std::string& name, Work&& work) {
    bool entered = false;
    std::thread thread([&] {
        const int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        entered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (entered) work();
    });
    thread.join();
    return entered;
}

// Runs a program by its argument vector (no shell), its output discarded; true when it exits 0.
inline bool RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string MacText(const TMacAddress& address) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i != 0) text += ':';
        text += kDigits[address[i] >> 4];
        text += kDigits[address[i] & 0xF];
    }
    return text;
}

class TVethPair {
public:
    // Names: "<prefix><pid>a" near, "<prefix><pid>b" far (at most 15 bytes), namespace "<prefix>-<pid>".
    TVethPair(const std::string& prefix, const TMacAddress& nearAddress, const TMacAddress& farAddress)
        : NearAddress_(nearAddress), FarAddress_(farAddress) {
        const std::string id = std::to_string(::getpid() % 100000);
        Namespace_ = prefix + "-" + id;
        Near_ = prefix + id + "a";
        Far_ = prefix + id + "b";
    }
    ~TVethPair() { Remove(); }
    TVethPair(const TVethPair&) = delete;
    TVethPair& operator=(const TVethPair&) = delete;

    // Empty when both ends are up, else what failed.
    std::string Create() {
        if (::geteuid() != 0) return "needs root to create a veth pair and a network namespace";
        RunProgram({"ip", "netns", "del", Namespace_});  // left over from a test that was killed
        if (!RunProgram({"ip", "netns", "add", Namespace_})) return "cannot create network namespace " + Namespace_;
        Created_ = true;
        if (!RunProgram({"ip", "link", "add", Near_, "address", MacText(NearAddress_), "type", "veth", "peer", "name", Far_,
                         "address", MacText(FarAddress_), "netns", Namespace_}))
            return "cannot create veth pair " + Near_;
        if (!RunProgram({"ip", "link", "set", Near_, "up"}) || !RunProgram({"ip", "-n", Namespace_, "link", "set", Far_, "up"}))
            return "cannot set the pair up";
        return {};
    }
    // Removes the pair (both ends go with the near one) and the namespace; true when the pair went.
    bool RemoveLink() { return RunProgram({"ip", "link", "del", Near_}); }
    void Remove() {
        if (!Created_) return;
        RemoveLink();
        RunProgram({"ip", "netns", "del", Namespace_});
        Created_ = false;
    }

    // Runs `work` on a thread of its own inside the far end's namespace.
    template <typename Work> bool InFarNamespace(Work&& work) const { return RunInNamespace(Namespace_, work); }
    // Sends `count` frames of `bytes` from the near end to the far one (false when one failed).
    bool SendFromNear(int count, std::size_t bytes) const { return Send(Near_, NearAddress_, FarAddress_, count, bytes); }
    bool SendFromFar(int count, std::size_t bytes) const {
        bool sent = false;
        return InFarNamespace([&] { sent = Send(Far_, FarAddress_, NearAddress_, count, bytes); }) && sent;
    }

    const std::string& Near() const { return Near_; }
    const std::string& Far() const { return Far_; }
    const std::string& Namespace() const { return Namespace_; }

private:
    static constexpr std::uint16_t kEtherTypeLocalExperimental = 0x88B5;

    // From the interface `from` of the calling thread's namespace.
    static bool Send(const std::string& from, const TMacAddress& source, const TMacAddress& to, int count, std::size_t bytes) {
        const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_ifindex = static_cast<int>(::if_nametoindex(from.c_str()));
        address.sll_halen = ETH_ALEN;
        std::copy(to.begin(), to.end(), address.sll_addr);
        std::vector<std::uint8_t> frame(std::max<std::size_t>(bytes, ETH_ZLEN));
        std::copy(to.begin(), to.end(), frame.begin());
        std::copy(source.begin(), source.end(), frame.begin() + ETH_ALEN);
        frame[12] = kEtherTypeLocalExperimental >> 8;
        frame[13] = kEtherTypeLocalExperimental & 0xFF;
        bool sent = true;
        for (int i = 0; i < count && sent; ++i)
            sent = ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                   static_cast<ssize_t>(frame.size());
        ::close(fd);
        return sent;
    }

    TMacAddress NearAddress_, FarAddress_;
    std::string Namespace_, Near_, Far_;
    bool Created_ = false;
};

}  // namespace pv::linuxnet::test
