#pragma once
// What the interface-table tests share: recorded dumps replayed as a dump source, and a fake
// sysfs and udev tree in a temporary folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/route_socket.h"

namespace pv::linuxnet::test {

using TDatagrams = std::vector<std::vector<std::uint8_t>>;

// The datagrams of a recorded dump: one hexadecimal line each; lines starting with '#' are notes.
inline TDatagrams ReadRecordedDump(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no recorded dump " + path);
    TDatagrams datagrams;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        datagrams.push_back(std::move(bytes));
    }
    return datagrams;
}

inline std::string DumpPath(const std::string& name) { return std::string(PV_LINUX_TEST_DATA) + "/dumps/" + name; }

// Replays dumps: each DumpLinks call takes the next one (the last one repeats), as the kernel's
// answers to requests of sequence number 1.
class TReplayedDumps : public ILinkDumpSource {
public:
    explicit TReplayedDumps(std::vector<TDatagrams> dumps) : Dumps_(std::move(dumps)) {}
    int DumpLinks(TLinkDumpParser& parser) override {
        parser.Reset(1);
        const TDatagrams& dump = Dumps_[std::min(Calls_, Dumps_.size() - 1)];
        ++Calls_;
        for (const auto& d : dump) parser.Feed(d);
        if (parser.State() == TDumpState::More) return ETIMEDOUT;  // the kernel would say no more
        return parser.State() == TDumpState::Failed ? parser.Error() : 0;
    }
    std::size_t Calls() const { return Calls_; }

private:
    std::vector<TDatagrams> Dumps_;
    std::size_t Calls_ = 0;
};

// A root folder with sys/class/net/<name>/... and run/udev/data/n<index>, removed at the end.
class TFakeSysfs {
public:
    TFakeSysfs() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pvnl-sysfs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        Root_ = pattern;
    }
    ~TFakeSysfs() {
        std::error_code ec;
        std::filesystem::remove_all(Root_, ec);
    }
    TFakeSysfs(const TFakeSysfs&) = delete;
    TFakeSysfs& operator=(const TFakeSysfs&) = delete;

    const std::string& Root() const { return Root_; }

    // An interface on a bus device bound to `driver` (empty: no driver bound).
    void AddDevice(const std::string& name, const std::string& driver) {
        const auto device = Path("sys/devices/" + name + "-device");
        std::filesystem::create_directories(device);
        if (!driver.empty()) {
            std::filesystem::create_directories(Path("sys/bus/pci/drivers/" + driver));
            std::filesystem::create_directory_symlink("../../bus/pci/drivers/" + driver, device / "driver");
        }
        std::filesystem::create_directories(Path("sys/class/net/" + name));
        std::filesystem::create_directory_symlink("../../../devices/" + name + "-device", Path("sys/class/net/" + name + "/device"));
    }
    void AddFile(const std::string& relative, const std::string& text) {
        const auto path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void SetSpeed(const std::string& name, const std::string& text) { AddFile("sys/class/net/" + name + "/speed", text); }
    void SetUdevModel(int index, const std::string& model) {
        AddFile("run/udev/data/n" + std::to_string(index), "I:12345\nE:ID_NET_DRIVER=x\nE:ID_MODEL_FROM_DATABASE=" + model + "\nG:systemd\n");
    }
    void MakeWireless(const std::string& name) { std::filesystem::create_directories(Path("sys/class/net/" + name + "/wireless")); }

private:
    std::filesystem::path Path(const std::string& relative) const { return std::filesystem::path(Root_) / relative; }

    std::string Root_;
};

}  // namespace pv::linuxnet::test
