// The sampling pass over interface tables of growing size, with idle counters (nothing moved since
// the last pass) and busy ones (every counter moved). The figure to watch is the time per
// interface ("per_intf"): it stays flat when the pass is linear in the number of rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "fakes/fake_files.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tray.h"
#include "netmon/connectivity_map.h"
#include "netmon/interface_list.h"
#include "netmon/interface_table.h"
#include "platform/icons.h"
#include "base/data_folder.h"

namespace {

using namespace pv;

constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";

TMibIfRow2 Row(std::uint32_t n, std::uint64_t base) {
    TMibIfRow2 r = fake::MakeRow(n, u"Ethernet", u"Adapter");
    r.InterfaceGuid.Data4[6] = static_cast<std::uint8_t>(n >> 8);
    r.InOctets = base + 3 * n;
    r.InUcastOctets = base + 2 * n;
    r.InMulticastOctets = n;
    r.OutOctets = base + 5 * n;
    r.OutUcastOctets = base + 4 * n;
    return r;
}

void BM_Sample(benchmark::State& state, bool busy) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    fake::ResetAllFakes();
    fake::Disk().AddDir(std::u16string(kLocal) + u"\\Pulsivo");
    fake::Disk().specialFolders[kCsidlLocalAppData] = kLocal;

    std::vector<TMibIfRow2> even, odd;
    for (std::uint32_t n = 0; n < count; ++n) {
        even.push_back(Row(n, 1000));
        odd.push_back(Row(n, busy ? 2000 : 1000));
        if (n % 4 == 0) fake::Nlm().connections.push_back({even.back().InterfaceGuid, kNlmConnectivityIpv4Internet});
    }
    TTableSnapshot snapshot;
    snapshot.Table().NumEntries = count;
    snapshot.Table().Table = even;

    TConnectivityMap connectivity;
    {
        TInterfaceList intfs(snapshot, &connectivity);
        intfs.Reset();
        intfs.Sample(true);  // creates the entries
        if (intfs.Count() != static_cast<int>(count) + 1) state.SkipWithError("not every row became an entry");
        for (auto _ : state) {
            // The next table: the same counters (idle) or every counter moved (busy).
            std::swap(snapshot.Table().Table, odd);
            intfs.Sample(true);
            benchmark::DoNotOptimize(intfs.ByIndex(0)->RecvUnicast);
        }
        if (busy && !intfs.ByIndex(0)->Received) state.SkipWithError("a busy pass saw no activity");
    }
    state.counters["per_intf"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_SampleIdle(benchmark::State& state) { BM_Sample(state, false); }
void BM_SampleBusy(benchmark::State& state) { BM_Sample(state, true); }

BENCHMARK(BM_SampleIdle)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SampleBusy)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
