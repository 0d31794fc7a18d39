// Interface discovery against the real system: the Network List Manager's connections and the
// registry's list of interfaces bound to TCP/IP, compared with the real interface table.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "netmon/connectivity_map.h"
#include "netmon/interface_list.h"
#include "netmon/interface_table.h"
#include "platform/connectivity.h"
#include "platform/registry.h"
#include "platform/utf.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"
#include "platform/win32/wstr.h"
#include "base/text.h"
#include "timing/tick_timer.h"
#include "win32/if_table.h"

namespace pv {
namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The keys of the machine's interface table, read directly.
std::set<std::u16string> TableKeys(std::vector<TMibIfRow2>* rows = nullptr) {
    std::set<std::u16string> keys;
    const test::IfTable table;
    if (!table) return keys;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const GUID& g = table->Table[i].InterfaceGuid;
        TGuid guid;
        guid.Data1 = g.Data1;
        guid.Data2 = g.Data2;
        guid.Data3 = g.Data3;
        for (int b = 0; b < 8; ++b) guid.Data4[static_cast<std::size_t>(b)] = g.Data4[b];
        keys.insert(GuidToString(guid));
        if (rows != nullptr) {
            TMibIfRow2 row;
            row.InterfaceGuid = guid;
            row.Type = table->Table[i].Type;
            row.MediaConnectState = static_cast<std::uint32_t>(table->Table[i].MediaConnectState);
            rows->push_back(row);
        }
    }
    return keys;
}

class Win32NetmonTest : public ::testing::Test {
protected:
    win32::ComScope com{COINIT_APARTMENTTHREADED};
};

TEST_F(Win32NetmonTest, NetworkListManagerNamesAdaptersOfTheInterfaceTable) {
    ASSERT_TRUE(com.Ok());
    TConnectivityMap nlm;
    ASSERT_FALSE(nlm.Failed()) << "the Network List Manager could not be created";
    nlm.Refresh();
    const std::set<std::u16string> table = TableKeys();
    ASSERT_FALSE(table.empty());
    std::cout << "[ INFO     ] interface table rows: " << table.size() << ", connections' adapters: "
              << nlm.Adapters().size() << "\n";
    for (const auto& [key, internet] : nlm.Adapters()) {
        std::cout << "[ INFO     ] adapter " << U8(key) << (internet ? " internet" : " no internet") << "\n";
        EXPECT_EQ(table.count(key), 1u) << U8(key) << " is no interface of the table";
        EXPECT_EQ(nlm.IsInternet(key), internet);
    }
    EXPECT_FALSE(nlm.IsInternet(kAllIntfsKey));
}

TEST_F(Win32NetmonTest, ConnectionsEnumerateUntilTheEndAndEachHasAnAdapterAndConnectivity) {
    ASSERT_TRUE(com.Ok());
    std::unique_ptr<INlmManager> manager = Connectivity().CreateManager();
    ASSERT_NE(manager, nullptr);
    std::unique_ptr<INlmConnections> connections = manager->GetNetworkConnections();
    ASSERT_NE(connections, nullptr);
    int count = 0;
    while (std::unique_ptr<INlmConnection> c = connections->Next()) {
        TGuid adapter;
        std::uint32_t connectivity = 0xDEADBEEF;
        EXPECT_TRUE(c->GetAdapterId(adapter));
        EXPECT_NE(adapter, TGuid{});
        EXPECT_TRUE(c->GetConnectivity(connectivity));
        EXPECT_NE(connectivity, 0xDEADBEEFu);
        ASSERT_LT(++count, 1000) << "the enumeration does not end";
    }
    EXPECT_EQ(connections->Next(), nullptr);  // stays at the end
}

TEST_F(Win32NetmonTest, APassOverTheRealTableFindsActivityAndInternetOfTheMonitoredInterfaces) {
    ASSERT_TRUE(com.Ok());
    const TIpHelperBinding ipHelper;
    ASSERT_TRUE(ipHelper.GetIfTable2Bound());
    TTableSnapshot snapshot;
    auto takeSnapshot = [&] {
        RawIfTable* raw = nullptr;
        ASSERT_EQ(ipHelper.CallGetIfTable2(raw), 0u);
        SnapshotTable(ipHelper, raw, snapshot.Table());
        ipHelper.CallFreeMibTable(raw);
    };
    takeSnapshot();
    TConnectivityMap connectivity;
    ASSERT_FALSE(connectivity.Failed());
    {
        TInterfaceList list(snapshot, &connectivity);
        int changes = 0;
        list.OnChange = [&](TInterfaceList&) { ++changes; };
        list.Reset();
        list.Sample(false);
        takeSnapshot();
        list.Sample(false);
        EXPECT_FALSE(snapshot.Busy());
        std::cout << "[ INFO     ] TCP/IP interface keys: " << list.TcpipKeys().size() << ", entries: " << list.Count()
                  << ", table rows: " << snapshot.Table().NumEntries << "\n";
        EXPECT_EQ(changes, list.Count() > 1 ? 1 : 0);
        std::uint64_t recvSum = 0;
        bool anyInternet = false;
        int index = 1;
        TInterfaceEntry* e = nullptr;
        while (list.Next(index, e)) {
            const TMibIfRow2* row = nullptr;
            for (const TMibIfRow2& r : snapshot.Table().Table)
                if (GuidToString(r.InterfaceGuid) == e->Key) row = &r;
            ASSERT_NE(row, nullptr) << U8(e->Key);
            std::cout << "[ INFO     ] " << U8(e->Key) << " " << U8(e->Alias) << " link " << e->LinkState
                      << (e->Internet ? " internet" : "") << "\n";
            EXPECT_NE(row->Type, kIfTypeSoftwareLoopback);
            EXPECT_EQ(e->Alias, IfString(row->Alias));
            EXPECT_EQ(e->RecvTotal, row->InOctets);
            EXPECT_EQ(e->LinkSpeed, row->ReceiveLinkSpeed);
            EXPECT_EQ(e->Internet, connectivity.IsInternet(e->Key));
            EXPECT_TRUE(e->LinkState == kLinkUp || e->LinkState == kLinkDown);
            recvSum += e->RecvUnicast;
            anyInternet = anyInternet || e->Internet;
        }
        EXPECT_EQ(list.ByIndex(0)->RecvUnicast, recvSum);
        EXPECT_EQ(list.ByIndex(0)->Internet, anyInternet);
    }
}

class Win32TcpipKeysTest : public Win32NetmonTest {
protected:
    // A GUID no interface has, as a subkey of the TCP/IP interfaces key.
    static constexpr char16_t kTestKey[] = u"{0B5E55ED-7E57-4A11-9C0D-00000000C0DE}";
    void TearDown() override {
        // Deepest first: the test's key, then every key above it that the test created.
        for (auto it = Created_.rbegin(); it != Created_.rend(); ++it) ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, win32::W(*it));
    }
    static bool KeyExists(const std::u16string& path) {
        HKEY raw = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::W(path), 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
        ::RegCloseKey(raw);
        return true;
    }
    bool CreateTestKey() {
        const std::u16string path = std::u16string(kTcpipInterfacesKey) + u"\\" + kTestKey;
        for (std::size_t at = path.find(u'\\'); ; at = path.find(u'\\', at + 1)) {
            const std::u16string part = path.substr(0, at);
            if (!KeyExists(part)) Created_.push_back(part);
            if (at == std::u16string::npos) break;
        }
        HKEY raw = nullptr;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::W(path), 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr) !=
            ERROR_SUCCESS)
            return false;
        ::RegCloseKey(raw);
        return true;
    }
    std::vector<std::u16string> Created_;
};

TEST_F(Win32TcpipKeysTest, TheFilterFollowsTheRegistrysListOfBoundInterfaces) {
    ASSERT_TRUE(CreateTestKey());
    std::vector<std::u16string> names;
    ASSERT_TRUE(RegistryReader().SubkeyNames(kTcpipInterfacesKey, names));
    std::cout << "[ INFO     ] TCP/IP interface keys: " << names.size() << "\n";
    std::set<std::u16string> upper;
    for (const std::u16string& n : names) upper.insert(UpperCaseText(n));
    EXPECT_EQ(upper.count(kTestKey), 1u);

    TTableSnapshot snapshot;
    TInterfaceList list(snapshot, nullptr);
    list.ReadTcpipKeys();
    EXPECT_EQ(list.TcpipKeys().count(kTestKey), 1u);
    EXPECT_EQ(list.TcpipKeys().size(), upper.size());

    // A virtual adapter named in the key is monitored; a hardware adapter that is not, is not.
    TMibIfRow2 bound;
    bound.InterfaceGuid = {0x0B5E55ED, 0x7E57, 0x4A11, {0x9C, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
    ASSERT_EQ(U8(GuidToString(bound.InterfaceGuid)), U8(kTestKey));
    bound.Type = 6;
    bound.MediaConnectState = 1;
    bound.InterfaceAndOperStatusFlags = 0;
    EXPECT_FALSE(list.Skip(bound));
    TMibIfRow2 unbound = bound;
    unbound.InterfaceGuid.Data1 ^= 1;
    unbound.InterfaceAndOperStatusFlags = kIfFlagHardwareInterface;
    EXPECT_TRUE(list.Skip(unbound));

    // The table's own rows: a row is monitored exactly when the registry names it (and its media
    // state is known, and it is no loopback).
    std::vector<TMibIfRow2> rows;
    TableKeys(&rows);
    for (const TMibIfRow2& row : rows) {
        const bool expected = row.Type != kIfTypeSoftwareLoopback && row.MediaConnectState != 0 &&
                              upper.count(GuidToString(row.InterfaceGuid)) != 0;
        EXPECT_EQ(list.Skip(row), !expected) << U8(GuidToString(row.InterfaceGuid));
    }
}

TEST_F(Win32TcpipKeysTest, AMissingKeyIsNeitherReadNorCreated) {
    const std::u16string missing = std::u16string(kTcpipInterfacesKey) + u"\\" + kTestKey + u"\\NotThere";
    std::vector<std::u16string> names = {u"untouched"};
    EXPECT_FALSE(RegistryReader().SubkeyNames(missing, names));
    EXPECT_EQ(names, std::vector<std::u16string>{u"untouched"});
    HKEY raw = nullptr;
    EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::W(missing), 0, KEY_READ, &raw), ERROR_SUCCESS);
    if (raw != nullptr) ::RegCloseKey(raw);
}

}  // namespace
}  // namespace pv
