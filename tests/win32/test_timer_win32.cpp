// The timer against the real multimedia timer and the real interface table.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "netmon/interface_table.h"
#include "platform/iphlpapi.h"
#include "timing/tick_timer.h"
#include "win32/if_table.h"
#include "win32/pump.h"

namespace pv {
namespace {

class Win32TimerTest : public ::testing::Test {
protected:
    void SetUp() override { ipHelper = std::make_unique<TIpHelperBinding>(); }
    void TearDown() override {
        Service<IIpHelper>::Override(nullptr);
        ipHelper.reset();
    }
    bool TakeTable() { return snapshot.TakeTable(*ipHelper); }

    std::unique_ptr<TIpHelperBinding> ipHelper;
    TTableSnapshot snapshot;
};

TEST_F(Win32TimerTest, TicksArriveOnTheMainThreadWithTheRealTable) {
    const DWORD mainThread = ::GetCurrentThreadId();
    int ticks = 0;
    bool offThread = false;
    std::set<std::u16string> snapshotKeys;
    {
        TTickTimer timer([this] { return TakeTable(); });
        EXPECT_GT(timer.PeriodMax(), timer.PeriodMin());
        timer.SetOnTimer([&](TTickTimer&) {
            ++ticks;
            if (::GetCurrentThreadId() != mainThread) offThread = true;
            TSnapshotPass pass(snapshot);
            snapshotKeys.clear();
            for (const TMibIfRow2& row : snapshot.Table().Table) snapshotKeys.insert(GuidToString(row.InterfaceGuid));
            EXPECT_EQ(snapshot.Table().Table.size(), snapshot.Table().NumEntries);
        });
        timer.SetInterval(50);
        timer.SetEnabled(true);
        EXPECT_TRUE(test::PumpUntil([&] { return ticks >= 3; }, 5000)) << "ticks: " << ticks;
        timer.SetEnabled(false);
        const int atStop = ticks;
        test::PumpFor(300);
        EXPECT_EQ(ticks, atStop) << "no tick after the timer was switched off";
    }
    EXPECT_FALSE(offThread);

    // The snapshot holds the machine's table as the IP Helper reports it (the rows that count).
    const test::IfTable table;
    ASSERT_TRUE(table);
    std::set<std::u16string> realKeys;
    std::set<std::wstring> aliases;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        // Rows whose media state is unknown are never monitored and are left out of the copy; so
        // is a row whose alias an earlier one has (Wine's rows of a name that came back).
        if (table->Table[i].MediaConnectState == MediaConnectStateUnknown) continue;
        const std::wstring alias = table->Table[i].Alias;
        if (!alias.empty() && !aliases.insert(alias).second) continue;
        const GUID& g = table->Table[i].InterfaceGuid;
        TGuid t{g.Data1, g.Data2, g.Data3, {}};
        for (int k = 0; k < 8; ++k) t.Data4[k] = g.Data4[k];
        realKeys.insert(GuidToString(t));
    }
    EXPECT_FALSE(realKeys.empty());
    EXPECT_EQ(snapshotKeys, realKeys);
}

// The real IP Helper, except that GetIfTable2 cannot be found.
class NoGetIfTable2 : public IIpHelper {
public:
    explicit NoGetIfTable2(IIpHelper& real) : Real_(real) {}
    std::unique_ptr<IIpHelperLibrary> Load() override { return std::make_unique<Library>(Real_.Load()); }

private:
    class Library : public IIpHelperLibrary {
    public:
        explicit Library(std::unique_ptr<IIpHelperLibrary> real) : Real_(std::move(real)) {}
        bool HasGetIfTable2() const override { return false; }
        bool HasFreeMibTable() const override { return Real_->HasFreeMibTable(); }
        std::uint32_t GetIfTable2(RawIfTable*& t) override { return Real_->GetIfTable2(t); }
        void FreeMibTable(RawIfTable* t) override { Real_->FreeMibTable(t); }
        std::uint32_t RowCount(const RawIfTable* t) override { return Real_->RowCount(t); }
        void ReadRow(const RawIfTable* t, std::uint32_t i, TMibIfRow2& r) override { Real_->ReadRow(t, i, r); }

    private:
        std::unique_ptr<IIpHelperLibrary> Real_;
    };
    IIpHelper& Real_;
};

TEST_F(Win32TimerTest, WithoutGetIfTable2NoTickEverRuns) {
    ipHelper.reset();
    NoGetIfTable2 missing(DefaultService<IIpHelper>());
    Service<IIpHelper>::Override(&missing);
    ipHelper = std::make_unique<TIpHelperBinding>();
    ASSERT_FALSE(ipHelper->GetIfTable2Bound());
    int ticks = 0;
    TTickTimer timer([this] { return TakeTable(); });
    timer.SetOnTimer([&](TTickTimer&) { ++ticks; });
    timer.SetInterval(20);
    timer.SetEnabled(true);
    test::PumpFor(400);
    timer.SetEnabled(false);
    EXPECT_EQ(ticks, 0);
}

std::wstring FolderOf(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L"\\/"));
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Loads iphlpapi.dll through the binding (or, for the control, by a plain load of its name) and
// tells on stderr which folder it came from. Meant for a process of its own: in this one the
// library may be loaded already, and a load by name then answers the loaded module.
[[noreturn]] void LoadIpHelperAndTellWhereFrom(bool plainLoad) {
    if (::GetModuleHandleW(L"iphlpapi.dll") != nullptr) {
        std::fputs("iphlpapi.dll was loaded before\n", stderr);
        std::_Exit(2);
    }
    HMODULE m = nullptr;
    // Bound until the process ends below (no destructor runs then): the module is looked at while
    // the binding holds it.
    std::optional<TIpHelperBinding> binding;
    if (plainLoad) {
        m = ::LoadLibraryW(L"iphlpapi.dll");
    } else {
        binding.emplace();
        m = ::GetModuleHandleW(L"iphlpapi.dll");
    }
    wchar_t sys[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(sys, MAX_PATH);
    const char* where = "nowhere";
    if (m != nullptr) {
        const std::wstring folder = FolderOf(m);
        where = SameText(folder, std::wstring(sys, n))  ? "the system folder"
                : SameText(folder, FolderOf(nullptr)) ? "the program's folder"
                                                      : "elsewhere";
    }
    std::fprintf(stderr, "loaded from %s\n", where);
    std::fflush(stderr);
    std::_Exit(0);
}

// A stand-in iphlpapi.dll beside the test program while the object lives.
class PlantedIpHelper {
public:
    PlantedIpHelper() : Path_(FolderOf(nullptr) + L"\\iphlpapi.dll") {
        Ok_ = ::CopyFileW((FolderOf(nullptr) + L"\\planted\\iphlpapi.dll").c_str(), Path_.c_str(), FALSE) != FALSE;
    }
    ~PlantedIpHelper() {
        ::DeleteFileW(Path_.c_str());
        ::DeleteFileW((FolderOf(nullptr) + L"\\planted-dll-loaded.txt").c_str());
    }
    PlantedIpHelper(const PlantedIpHelper&) = delete;
    PlantedIpHelper& operator=(const PlantedIpHelper&) = delete;
    bool Ok() const { return Ok_; }

private:
    std::wstring Path_;
    bool Ok_ = false;
};

// Each load runs in a process of its own (the test program imports no iphlpapi.dll), with a
// stand-in of the same name beside the program.
TEST(Win32SystemDll, IpHelperComesFromTheSystemFolder) {
    const PlantedIpHelper planted;
    ASSERT_TRUE(planted.Ok());
    EXPECT_EXIT(LoadIpHelperAndTellWhereFrom(false), ::testing::ExitedWithCode(0), "loaded from the system folder");
    // The control: a plain load by name takes the stand-in, so the binding's rule is what keeps it out.
    EXPECT_EXIT(LoadIpHelperAndTellWhereFrom(true), ::testing::ExitedWithCode(0), "loaded from the program's folder");
}

}  // namespace
}  // namespace pv
