// The activity tick at steady state: 8 to 4096 shown icons, idle and busy counters, with and
// without the transfer rates in the tips. Reports the time per shown entry and the shell calls per
// tick (an idle tick must make none, also with the rates shown). And one interface that comes and
// goes beside the sections of many seen before.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "fakes/fake_dir_list.h"
#include "fakes/fake_files.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tray.h"
#include "netmon/interface_list.h"
#include "netmon/interface_table.h"
#include "platform/utf.h"
#include "settings/language_table.h"
#include "base/text.h"
#include "unit/test_png_writer.h"

namespace pv {
namespace {

constexpr char16_t kSets[] = u"/opt/pulsivo/IconSets/";
constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";

void AddSet(const std::u16string& name) {
    fake::Dirs().AddFolder(kSets + name);
    for (int n = 1; n <= 6; ++n) {
        const std::u16string file = kSets + name + u"/00" + static_cast<char16_t>(u'0' + n) + u".png";
        fake::Dirs().AddFile(file, test::SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(n)));
    }
}

// The in-memory shell without its request log, so that the measurement is the tick's own cost.
class CountingShell : public fake::FakeShell {
public:
    bool NotifyIcon(std::uint32_t, const TNotifyIconData&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};


// The program on in-memory services, the two sets and the texts of the tips, counting shell calls.
class BenchProgram {
public:
    BenchProgram() {
        fake::ResetMachine(kLocal, kSets);
        AddSet(u"Default1");
        AddSet(u"Default2");
        LangTable().LoadFromText(u"[English]\n3=All\n4=Sum\n28=Speed\n31=Mbit/s\n35=B\n36=KB\n45=Sent\n46=Received\n49=B/s\n50=KB/s\n");
        Service<IShellNotify>::Override(&shell);
    }
    ~BenchProgram() {
        program->ShutDown();
        program.reset();
        Service<IShellNotify>::Override(nullptr);
        FreeLangTable();
    }
    void Start() {
        program = std::make_unique<TProgram>(view);
        program->Initialise();
    }
    TInterfaceTable& Table() { return program->TableSnapshot().Table(); }
    void SetTable(const std::vector<TMibIfRow2>& rows) {
        Table().NumEntries = static_cast<std::uint32_t>(rows.size());
        Table().Table = rows;
    }
    // The next period's table: read one second after the last one, in the current counter epoch.
    void Tick() {
        Table().ReadTime += 1000000;
        Table().Epoch = program->TableSnapshot().CounterEpoch();
        program->ActivityTick(*program->Timer());
    }

    CountingShell shell;
    fake::FakeMainWindowView view;
    std::unique_ptr<TProgram> program;
};

void Tick(benchmark::State& state, bool busy, bool rates) {
    const int n = static_cast<int>(state.range(0));
    BenchProgram bench;
    bench.Start();
    TProgram& program = *bench.program;
    program.Opts()->ShowRates = rates;
    std::vector<TMibIfRow2> rows;
    for (int i = 0; i < n; ++i) {
        TMibIfRow2 r = fake::MakeRow(static_cast<std::uint32_t>(i + 1), u"Ethernet", u"Adapter");
        r.InterfaceGuid.Data2 = static_cast<std::uint16_t>(i);
        rows.push_back(r);
    }
    bench.SetTable(rows);
    bench.Tick();
    for (int i = 1; i <= n; ++i) program.Intfs()->ByIndex(i)->OwnIcon = true;
    program.Display()->RefreshIconVisibility();
    bench.Tick();
    bench.Tick();

    const int callsBefore = bench.shell.calls;
    std::uint64_t step = 0;
    for (auto _ : state) {
        if (busy) {
            // Every interface sends each tick; the amounts stay in one unit, so every tip changes.
            ++step;
            for (auto& r : bench.Table().Table) r.OutOctets = r.OutUcastOctets = 1024 * 1024 + (step % 50) * 10486;
        }
        bench.Tick();
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["shell_calls_per_tick"] = (bench.shell.calls - callsBefore) / ticks;
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// One interface comes (one tick) and goes (the next) while the settings file holds a section for
// each of 10 to 2000 interfaces seen before: the icons' numbers are settled over all of them at
// every coming.
void BM_InterfaceComesAndGoes(benchmark::State& state) {
    const auto sections = static_cast<std::uint32_t>(state.range(0));
    BenchProgram bench;
    std::u16string text = u"\uFEFF";
    for (std::uint32_t n = 2; n <= sections + 1; ++n)
        text += u"[" + GuidToString(fake::MakeRow(n).InterfaceGuid) + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n\r\n";
    fake::Disk().AddFile(TInterfaceList::IntfsFilePath(), EncodeUtf16Le(text));
    bench.Start();
    const TMibIfRow2 row = fake::MakeRow(1, u"Ethernet", u"Adapter");
    for (auto _ : state) {
        bench.SetTable({row});
        bench.Tick();
        bench.SetTable({});
        bench.Tick();
    }
}

void BM_TickIdle(benchmark::State& state) { Tick(state, false, false); }
void BM_TickBusy(benchmark::State& state) { Tick(state, true, false); }
void BM_TickIdleWithRates(benchmark::State& state) { Tick(state, false, true); }
void BM_TickBusyWithRates(benchmark::State& state) { Tick(state, true, true); }

BENCHMARK(BM_TickIdle)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_TickBusy)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_TickIdleWithRates)->Arg(8)->Arg(512)->Arg(4096);
BENCHMARK(BM_TickBusyWithRates)->Arg(8)->Arg(512)->Arg(4096);
BENCHMARK(BM_InterfaceComesAndGoes)->Arg(10)->Arg(200)->Arg(2000);

}  // namespace
}  // namespace pv
