// The timer against the real multimedia timer and the real interface table.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <gtest/gtest.h>

#include <set>

#include "netmon/u_iphlpapi.h"
#include "platform/iphlpapi.h"
#include "timing/u_timer.h"
#include "win32/pump.h"

namespace pv {
namespace {

class Win32TimerTest : public ::testing::Test {
protected:
    void SetUp() override { BindIpHelper(); }
    void TearDown() override {
        Service<IIpHelper>::Override(nullptr);
        UnbindIpHelper();
    }
};

TEST_F(Win32TimerTest, TicksArriveOnTheMainThreadWithTheRealTable) {
    const DWORD mainThread = ::GetCurrentThreadId();
    int ticks = 0;
    bool offThread = false;
    std::set<std::u16string> snapshotKeys;
    {
        TMyTimer timer;
        EXPECT_GT(timer.PeriodMax(), timer.PeriodMin());
        timer.SetOnTimer([&](TMyTimer&) {
            ++ticks;
            if (::GetCurrentThreadId() != mainThread) offThread = true;
            TSnapshotPass pass;
            snapshotKeys.clear();
            for (const TMibIfRow2& row : Snapshot().Table) snapshotKeys.insert(GuidToString(row.InterfaceGuid));
            EXPECT_EQ(Snapshot().Table.size(), Snapshot().NumEntries);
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

    // The snapshot holds the machine's table as the IP Helper reports it.
    PMIB_IF_TABLE2 table = nullptr;
    ASSERT_EQ(::GetIfTable2(&table), static_cast<DWORD>(NO_ERROR));
    std::set<std::u16string> realKeys;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const GUID& g = table->Table[i].InterfaceGuid;
        TGuid t{g.Data1, g.Data2, g.Data3, {}};
        for (int k = 0; k < 8; ++k) t.Data4[k] = g.Data4[k];
        realKeys.insert(GuidToString(t));
    }
    ::FreeMibTable(table);
    EXPECT_FALSE(realKeys.empty());
    EXPECT_EQ(snapshotKeys, realKeys);
}

// The real IP Helper, except that GetIfTable2 cannot be found.
class NoGetIfTable2 : public IIpHelper {
public:
    explicit NoGetIfTable2(IIpHelper& real) : real_(real) {}
    void Load(bool& get, bool& free) override {
        real_.Load(get, free);
        get = false;
    }
    void Unload() override { real_.Unload(); }
    std::uint32_t GetIfTable2(RawIfTable*& t) override { return real_.GetIfTable2(t); }
    void FreeMibTable(RawIfTable* t) override { real_.FreeMibTable(t); }
    std::uint32_t RowCount(const RawIfTable* t) override { return real_.RowCount(t); }
    void ReadRow(const RawIfTable* t, std::uint32_t i, TMibIfRow2& r) override { real_.ReadRow(t, i, r); }

private:
    IIpHelper& real_;
};

TEST_F(Win32TimerTest, WithoutGetIfTable2NoTickEverRuns) {
    UnbindIpHelper();
    NoGetIfTable2 missing(DefaultService<IIpHelper>());
    Service<IIpHelper>::Override(&missing);
    BindIpHelper();
    ASSERT_FALSE(GetIfTable2Bound());
    int ticks = 0;
    TMyTimer timer;
    timer.SetOnTimer([&](TMyTimer&) { ++ticks; });
    timer.SetInterval(20);
    timer.SetEnabled(true);
    test::PumpFor(400);
    timer.SetEnabled(false);
    EXPECT_EQ(ticks, 0);
}

TEST(Win32SystemDll, IpHelperComesFromTheSystemFolder) {
    BindIpHelper();
    HMODULE m = ::GetModuleHandleW(L"iphlpapi.dll");
    ASSERT_NE(m, nullptr);
    wchar_t path[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(m, path, MAX_PATH), 0u);
    wchar_t sys[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(sys, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(::CompareStringOrdinal(path, static_cast<int>(n), sys, static_cast<int>(n), TRUE), CSTR_EQUAL)
        << "loaded from elsewhere";
    UnbindIpHelper();
}

}  // namespace
}  // namespace pv
