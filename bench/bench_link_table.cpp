// The Linux interface table per period: reading a link dump of growing size into rows (the reader,
// the keys and the rows, with sysfs answered from memory), and one real dump of this machine's
// table through the routing socket. The figure to watch is the time per link ("per_link").
#include <benchmark/benchmark.h>

#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/link_table.h"

namespace {

using namespace pv::linuxnet;
using TBytes = std::vector<std::uint8_t>;

// Appends one netlink attribute: a header whose length counts the 4-byte header plus the payload
// but not the padding, then the payload, then zero bytes up to the next 4-byte boundary. Example:
// the name "eth0" with its NUL is 5 bytes, so the header says 9 and 3 zero bytes follow, 12 bytes
// in all.
void AppendAttribute(TBytes& out, std::uint16_t type, const void* data, std::size_t size) {
    const nlattr header{static_cast<std::uint16_t>(NLA_HDRLEN + size), type};
    const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
    out.insert(out.end(), h, h + sizeof header);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
    while (out.size() % 4 != 0) out.push_back(0);
}

// A dump as the kernel sends it: datagrams of up to 32 KiB, each link about as large as a real one
// (the kernel adds attributes the reader skips: padding stands in for them).
std::vector<TBytes> MakeDump(int links) {
    std::vector<TBytes> datagrams(1);
    for (int i = 0; i < links; ++i) {
        // The message begins with blank room for its netlink header, which is copied in at the end
        // once the message's full size is known.
        TBytes message(NLMSG_HDRLEN);
        ifinfomsg info{};
        info.ifi_index = i + 1;
        info.ifi_flags = IFF_UP | IFF_LOWER_UP;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&info);
        message.insert(message.end(), p, p + sizeof info);
        const std::string name = "eth" + std::to_string(i);
        // The name is sent with its terminating NUL, hence size() + 1.
        AppendAttribute(message, IFLA_IFNAME, name.c_str(), name.size() + 1);
        const std::uint8_t up = IF_OPER_UP;
        AppendAttribute(message, IFLA_OPERSTATE, &up, 1);
        AppendAttribute(message, IFLA_CARRIER, &up, 1);
        rtnl_link_stats64 stats{};
        stats.rx_bytes = 1000u * static_cast<unsigned>(i);
        AppendAttribute(message, IFLA_STATS64, &stats, sizeof stats);
        // The last two bytes carry the link number, so the permanent addresses stay distinct for
        // up to 65536 links.
        const std::uint8_t perm[6] = {0x00, 0x1B, 0x21, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
        AppendAttribute(message, IFLA_PERM_ADDRESS, perm, sizeof perm);
        const std::vector<std::uint8_t> other(1200, 0);
        AppendAttribute(message, IFLA_AF_SPEC, other.data(), other.size());
        // Fields: total length, type RTM_NEWLINK, the multi-part flag, sequence 1 and port 0; the
        // sequence matches the 1 that TMemoryDump passes to Reset.
        const nlmsghdr header{static_cast<std::uint32_t>(message.size()), RTM_NEWLINK, NLM_F_MULTI, 1, 0};
        std::memcpy(message.data(), &header, sizeof header);
        // A message that would push the current datagram past 32 KiB opens a new one, so no
        // message is ever split between datagrams.
        if (datagrams.back().size() + message.size() > 32 * 1024) datagrams.emplace_back();
        datagrams.back().insert(datagrams.back().end(), message.begin(), message.end());
    }
    // The closing message is the header plus a 4-byte payload, zeroed by the resize below, placed
    // after the last link in the last datagram.
    const nlmsghdr done{NLMSG_HDRLEN + 4, NLMSG_DONE, NLM_F_MULTI, 1, 0};
    const auto* d = reinterpret_cast<const std::uint8_t*>(&done);
    datagrams.back().insert(datagrams.back().end(), d, d + sizeof done);
    datagrams.back().resize(datagrams.back().size() + 4, 0);
    return datagrams;
}

// Replays the prepared datagrams into the parser as one dump; the result is 0 only when the parser
// ends in the Done state, otherwise EBADMSG.
class TMemoryDump : public ILinkDumpSource {
public:
    explicit TMemoryDump(std::vector<TBytes> datagrams) : Datagrams_(std::move(datagrams)) {}
    int DumpLinks(TLinkDumpParser& parser) override {
        parser.Reset(1);
        for (const TBytes& d : Datagrams_) parser.Feed(d);
        return parser.State() == TDumpState::Done ? 0 : EBADMSG;
    }

private:
    std::vector<TBytes> Datagrams_;
};

// Gives fixed answers to every per-device question, so the measured time covers parsing and row
// building without any sysfs reads.
class TMemoryFacts : public ILinkFacts {
public:
    bool HasDevice(std::string_view) override { return true; }
    bool IsWireless(std::string_view) override { return false; }
    std::uint64_t SpeedMbps(std::string_view) override { return 1000; }
    std::string HardwareModel(std::int32_t) override { return "Ethernet Connection I219-V"; }
    std::string DriverName(std::string_view) override { return "e1000e"; }
    std::vector<std::uint8_t> PermanentAddress(std::string_view) override { return {}; }
};

void BM_ReadTableFromDump(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    TMemoryDump source(MakeDump(links));
    TMemoryFacts facts;
    TLinkTable table(source, facts);
    std::vector<pv::TMibIfRow2> rows;
    // The table and the row vector are built once and reused by every iteration.
    for (auto _ : state) {
        if (table.Read(rows) != 0) state.SkipWithError("dump failed");
        benchmark::DoNotOptimize(rows.data());
    }
    // The count of links, as an inverted per-iteration rate, reports seconds per link: for example
    // 256 links read in 1 ms per iteration show about 3.9 µs per link.
    state.counters["per_link"] = benchmark::Counter(static_cast<double>(links),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadTableFromDump)->Arg(4)->Arg(32)->Arg(256);

void BM_KernelDump(benchmark::State& state) {
    // A real routing socket: the time and the link count depend on the machine the benchmark runs
    // on.
    TRouteSocket socket;
    TLinkDumpParser parser;
    for (auto _ : state) {
        if (socket.DumpLinks(parser) != 0) state.SkipWithError("dump failed");
        benchmark::DoNotOptimize(parser.Links().data());
    }
    // The link count comes from the parser's last dump.
    state.counters["links"] = static_cast<double>(parser.Links().size());
}
BENCHMARK(BM_KernelDump);

}  // namespace
