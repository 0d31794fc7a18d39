// What following the default routes costs: reading a route dump (a router's full table is the
// worst case a desktop meets; a desktop's own has a few dozen routes), and telling whether a
// notification asks for a new dump.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "linux/route_builder.h"
#include "platform/linux/route_dump.h"

namespace pv::linuxnet {
namespace {

constexpr std::size_t kDatagramBytes = 32 * 1024;  // what the kernel fills a dump datagram to

// `routes` routes of which every hundredth is a default one, cut into datagrams as the kernel sends them.
std::vector<test::TBytes> Dump(std::int64_t routes) {
    std::vector<test::TBytes> datagrams(1);
    for (std::int64_t i = 0; i < routes; ++i) {
        const auto link = static_cast<std::uint32_t>(2 + i % 8);
        const test::TBytes message =
            i % 100 == 0 ? test::DefaultRoute(AF_INET, static_cast<std::int32_t>(link))
                         : test::RouteMessage({.DestinationLength = 24},
                                              test::Concat({test::U32Attribute(RTA_DST, static_cast<std::uint32_t>(i)),
                                                            test::U32Attribute(RTA_PRIORITY, 100),
                                                            test::U32Attribute(RTA_OIF, link)}));
        if (datagrams.back().size() + message.size() > kDatagramBytes) datagrams.emplace_back();
        datagrams.back().insert(datagrams.back().end(), message.begin(), message.end());
    }
    const test::TBytes done = test::DoneMessage();
    datagrams.back().insert(datagrams.back().end(), done.begin(), done.end());
    return datagrams;
}

void ReadDump(benchmark::State& state) {
    const std::vector<test::TBytes> datagrams = Dump(state.range(0));
    TRouteDumpParser parser;
    for (auto _ : state) {
        parser.Reset(1);
        for (const test::TBytes& datagram : datagrams) parser.Feed(datagram);
        benchmark::DoNotOptimize(parser.Links());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadDump)->Arg(32)->Arg(1000)->Arg(100000);

void TellNotification(benchmark::State& state) {
    const test::TBytes notification =
        test::RouteMessage({.DestinationLength = 24}, test::U32Attribute(RTA_OIF, 2), 0);
    for (auto _ : state) benchmark::DoNotOptimize(NotificationMayChangeDefaultRoutes(notification));
}
BENCHMARK(TellNotification);

}  // namespace
}  // namespace pv::linuxnet

BENCHMARK_MAIN();
