// The heap of a long run stays flat. Once every interface of the run has been seen (its tray icon
// made, its pictures decoded, its section in the settings file), thousands more cycles of
// interfaces coming and going must keep no more memory than they found: a list, index or cache
// that grows a little with every cycle would slowly eat the machine of a program that runs for
// months, and LeakSanitizer does not see it, since the memory is freed at the end.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "heap/live_heap.h"
#include "netmon/interface_table.h"
#include "settings/ini_document.h"
#include "unit/soak_fixture.h"

namespace pv {
namespace {

constexpr std::uint32_t kSlots = 12;  // interface numbers in play
constexpr int kWarmCycles = 100;
constexpr int kCycles = 2000;
// What may differ between two measurements without growing: a tip's text a few characters longer,
// a hash table between two bucket counts. A growth of 8 bytes a cycle passes it.
constexpr std::int64_t kToleranceBytes = 16 * 1024;

TEST(LiveHeap, CountsWhatIsAllocatedUntilItIsFreed) {
    const std::int64_t before = test::LiveHeapBytes();
    auto block = std::make_unique<std::vector<char>>(1 << 20);
    EXPECT_GE(test::LiveHeapBytes() - before, 1 << 20);
    block.reset();
    EXPECT_EQ(test::LiveHeapBytes(), before);
    struct alignas(64) TWide {
        char bytes[64];
    };
    auto wide = std::make_unique<TWide[]>(3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);
    EXPECT_GE(test::LiveHeapBytes() - before, 3 * 64);
    wide.reset();
    EXPECT_EQ(test::LiveHeapBytes(), before);
}

class HeapChurnTest : public test::SoakTest {
protected:
    // One cycle: every interface comes and counts traffic, the user switches one interface's own
    // icon (so that its leaving rewrites the settings file), half of them go, then the rest.
    void Cycle(int cycle) {
        std::vector<TMibIfRow2> rows;
        for (std::uint32_t n = 1; n <= kSlots; ++n) {
            TMibIfRow2 row = fake::MakeRow(n, u"if" + std::u16string(1, static_cast<char16_t>(u'A' + n)), u"Adapter");
            row.InUcastOctets = static_cast<std::uint64_t>(cycle) * 1500 + n;
            row.OutUcastOctets = static_cast<std::uint64_t>(cycle) * 700;
            rows.push_back(row);
        }
        SetTable(rows);
        Tick();
        for (TMibIfRow2& row : rows) row.InUcastOctets += 4096;
        SetTable(rows);
        Tick();
        ASSERT_EQ(program->Intfs()->Count(), static_cast<int>(kSlots) + 1);
        TInterfaceEntry* chosen = program->Intfs()->ByIndex(1 + cycle % static_cast<int>(kSlots));
        chosen->OwnIcon = !chosen->OwnIcon;
        program->Display()->RefreshIconVisibility();
        rows.resize(kSlots / 2);
        SetTable(rows);
        Tick();
        SetTable({});
        Tick();
        ASSERT_EQ(program->Intfs()->Count(), 1);
    }
    void Start() {
        program = std::make_unique<TProgram>(view);
        program->Initialise();
        ASSERT_FALSE(program->Terminated());
        Tick();
    }
    // The fakes keep a record of every call they get; that memory is theirs, not the program's.
    static void ForgetFakeRecords() {
        fake::Shell().requests.clear();
        fake::Disk().log.clear();
    }
};

TEST_F(HeapChurnTest, LiveHeapIsFlatOverThousandsOfAppearVanishCycles) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int cycle = 0; cycle < kWarmCycles; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
        ForgetFakeRecords();
    }
    const std::int64_t warm = test::LiveHeapBytes();
    for (int cycle = kWarmCycles; cycle < kWarmCycles + kCycles; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
        ForgetFakeRecords();
    }
    const std::int64_t grown = test::LiveHeapBytes() - warm;
    RecordProperty("grown_bytes", std::to_string(grown));
    EXPECT_LE(grown, kToleranceBytes) << "the live heap grew by " << grown << " bytes over " << kCycles << " cycles";
    // The cycles went through the settings file: it holds a section for every interface.
    TIniDocument file;
    ASSERT_TRUE(file.LoadFromFile(TInterfaceList::IntfsFilePath()));
    EXPECT_EQ(file.Sections().size(), kSlots);
}

// On a real machine most interfaces that come never come back (a tunnel, a container's virtual
// switch: a new GUID each time), and the settings file keeps a section for each. What the program
// keeps in memory for them must stay far below what the file itself grows by.
TEST_F(HeapChurnTest, InterfacesThatNeverComeBackCostLittleMemoryEach) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::uint32_t next = 1000;
    const auto cycle = [&] {
        SetTable({fake::MakeRow(1, u"LAN", u"Adapter"), fake::MakeRow(next++, u"tun", u"Tunnel")});
        Tick();
        SetTable({fake::MakeRow(1, u"LAN", u"Adapter")});
        Tick();
        ForgetFakeRecords();
    };
    for (int i = 0; i < kWarmCycles; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    // The fake disk holds the file in this heap too: that memory is the file's, not the program's.
    const auto file = []() -> const std::string& { return fake::Disk().files.at(TInterfaceList::IntfsFilePath()); };
    const std::int64_t warm = test::LiveHeapBytes() - static_cast<std::int64_t>(file().capacity());
    const std::int64_t warmFile = static_cast<std::int64_t>(file().size());
    for (int i = 0; i < kCycles; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    const std::int64_t grown = test::LiveHeapBytes() - static_cast<std::int64_t>(file().capacity()) - warm;
    const std::int64_t perCycle = grown / kCycles;
    const std::int64_t filePerCycle = (static_cast<std::int64_t>(file().size()) - warmFile) / kCycles;
    RecordProperty("grown_bytes_per_cycle", std::to_string(perCycle));
    ASSERT_GT(filePerCycle, 100) << "every interface left its section";
    // A GUID in a hash table, with room to spare: a few dozen bytes.
    EXPECT_LE(perCycle, 96) << "the program kept " << perCycle << " bytes per interface gone (the file grew by "
                            << filePerCycle << ")";
}

// Wine's table under a churn whose names come back: two veth pairs with both ends on this machine
// take turns, so that two interfaces appear and two vanish every cycle under four names. Wine keeps
// a row for every interface that ever existed (media state unknown once it is gone) and, while a
// name is there, reads it through every row that ever had that name. The program sees the table
// through the timer's copy, with its default settings (only the all-interfaces icon in the tray).
class WineTableChurnTest : public HeapChurnTest {
protected:
    // Every interface Wine has a row for, in its order, by name; and the names there now with
    // their counters.
    std::vector<std::u16string> rowNames;
    std::map<std::u16string, std::uint64_t> present;

    void Appear(const std::u16string& name) {
        rowNames.push_back(name);
        present.emplace(name, 0);
    }
    void Period() {
        std::vector<TMibIfRow2> rows;
        for (std::uint32_t n = 0; n < rowNames.size(); ++n) {
            TMibIfRow2 row = fake::MakeRow(n + 1, rowNames[n], u"Virtual Ethernet");
            const auto it = present.find(rowNames[n]);
            if (it == present.end()) {
                row.MediaConnectState = kMediaConnectStateUnknown;
            } else {
                row.InOctets = it->second;
                row.OutOctets = it->second / 2;
            }
            rows.push_back(row);
        }
        fake::IpHelp().rows = std::move(rows);
        ASSERT_TRUE(program->TableSnapshot().TakeTable(*program->IpHelperBinding()));
        Tick();
        for (auto& [name, octets] : present) octets += 1500;
    }
    // The other pair appears, then the pair before it goes.
    void Cycle(int cycle) {
        const std::u16string pair = cycle % 2 == 0 ? u"vethA" : u"vethB";
        const std::u16string before = cycle % 2 == 0 ? u"vethB" : u"vethA";
        Appear(pair + u"0");
        Appear(pair + u"1");
        ASSERT_NO_FATAL_FAILURE(Period());
        present.erase(before + u"0");
        present.erase(before + u"1");
        ASSERT_NO_FATAL_FAILURE(Period());
        entriesAtMost = std::max(entriesAtMost, program->Intfs()->Count());
        // The all-interfaces entry counts each interface there once.
        std::uint64_t sum = 0;
        for (const auto& [name, octets] : present) sum += octets - 1500;
        allCountedOnce = allCountedOnce && program->Intfs()->Find(kAllIntfsKey)->RecvUnicast == sum;
        ForgetFakeRecords();
    }
    // Wine's rows as the fake holds them grow with every cycle: that memory is Wine's, not the
    // program's.
    std::int64_t ProgramHeapBytes() const {
        const std::size_t table = fake::IpHelp().rows.capacity() * sizeof(TMibIfRow2) +
                                  rowNames.capacity() * sizeof(std::u16string);
        return test::LiveHeapBytes() - static_cast<std::int64_t>(table);
    }
    int entriesAtMost = 0;
    bool allCountedOnce = true;
};

TEST_F(WineTableChurnTest, NamesThatComeBackKeepOneEntryEachAndTheHeapFlat) {
    Appear(u"eth0");
    ASSERT_NO_FATAL_FAILURE(Start());
    constexpr int kWineWarmCycles = 20;
    constexpr int kWineCycles = 200;
    for (int cycle = 0; cycle < kWineWarmCycles; ++cycle) ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
    const std::int64_t warm = ProgramHeapBytes();
    for (int cycle = kWineWarmCycles; cycle < kWineWarmCycles + kWineCycles; ++cycle) ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
    const std::int64_t grown = ProgramHeapBytes() - warm;
    RecordProperty("grown_bytes", std::to_string(grown));
    EXPECT_EQ(entriesAtMost, 4) << "the all-interfaces entry, eth0 and one pair: one entry per interface there";
    EXPECT_TRUE(allCountedOnce) << "the all-interfaces total counts an interface once";
    EXPECT_LE(grown, kToleranceBytes) << "the live heap grew by " << grown << " bytes over " << kWineCycles << " cycles";
    EXPECT_EQ(VisibleIcons(), 1) << "default settings: the all-interfaces icon alone";
}

}  // namespace
}  // namespace pv
