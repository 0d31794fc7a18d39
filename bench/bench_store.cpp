// One interface that comes and goes while "PvoIntfs.ini" holds 10 to 2000 sections (one per
// interface ever seen) and its choices are those stored. Through the list's own calls (AddIntf, then
// Remove) and through the refresh of a pass over the interface table. Reports the file's reads and
// writes per cycle next to the time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "fakes/fake_files.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_platform.h"
#include "netmon/interface_list.h"
#include "netmon/interface_table.h"
#include "platform/utf.h"

namespace pv {
namespace {

constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";
constexpr char16_t kSets[] = u"/opt/pulsivo/IconSets/";

std::u16string SectionOf(std::uint32_t n, const char16_t* choices) {
    return u"[" + GuidToString(fake::MakeRow(n).InterfaceGuid) + u"]\r\n" + choices + u"\r\n";
}

// A settings file of `sections` sections, the coming and going interface's (number 1) among them
// in the middle, as a long-used machine's file would have it.
void WriteSettingsFile(std::uint32_t sections) {
    std::u16string text = u"\uFEFF";
    for (std::uint32_t n = 2; n <= sections; ++n) {
        if (n == sections / 2 + 1) text += SectionOf(1, u"OwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono\r\n");
        text += SectionOf(n, u"OwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n");
    }
    fake::Disk().AddFile(TInterfaceList::IntfsFilePath(), EncodeUtf16Le(text));
}

void SetTable(TTableSnapshot& snapshot, const std::vector<TMibIfRow2>& rows) {
    snapshot.Table().NumEntries = static_cast<std::uint32_t>(rows.size());
    snapshot.Table().Table = rows;
}

int Count(const std::vector<std::u16string>& log, std::u16string_view op) {
    int n = 0;
    for (const std::u16string& entry : log) n += entry.starts_with(op);
    return n;
}

template <typename TCycle>
void Cycles(benchmark::State& state, TCycle cycle) {
    fake::ResetMachine(kLocal, kSets);
    WriteSettingsFile(static_cast<std::uint32_t>(state.range(0)));
    TTableSnapshot snapshot;
    TInterfaceList list(snapshot, nullptr);
    list.Reset();
    const TMibIfRow2 row = fake::MakeRow(1);
    cycle(list, row);  // warm: the file is read once here
    fake::Disk().log.clear();
    for (auto _ : state) cycle(list, row);
    const double cycles = static_cast<double>(state.iterations());
    state.counters["reads_per_cycle"] = Count(fake::Disk().log, u"read ") / cycles;
    state.counters["writes_per_cycle"] = Count(fake::Disk().log, u"write ") / cycles;
    fake::ResetMachine(kLocal, kSets);
}

void BM_AppearVanish(benchmark::State& state) {
    Cycles(state, [](TInterfaceList& list, const TMibIfRow2& row) {
        const TInterfaceEntry* entry = list.AddIntf(row);
        benchmark::DoNotOptimize(entry->OwnIcon);
        list.Remove(entry->Key);
    });
}

void BM_AppearVanishInRefresh(benchmark::State& state) {
    std::vector<std::uint32_t> accepted;
    TTableSnapshot snapshot;
    Cycles(state, [&accepted, &snapshot](TInterfaceList& list, const TMibIfRow2& row) {
        SetTable(snapshot, {row});
        list.Refresh(snapshot.Table(), accepted);
        SetTable(snapshot, {});
        list.Refresh(snapshot.Table(), accepted);
    });
}

BENCHMARK(BM_AppearVanish)->Arg(10)->Arg(200)->Arg(2000);
BENCHMARK(BM_AppearVanishInRefresh)->Arg(10)->Arg(200)->Arg(2000);

}  // namespace
}  // namespace pv
