// The whole spine in this process against the machine's real interface table: a watched interface
// (the near end of a veth pair that tools/test.sh creates, named "pvtest0", whose far end lives in
// a network namespace of its own) shows activity while traffic crosses it and idles afterwards,
// also after the computer was announced to sleep and to resume. The environment variable
// PULSIVO_TEST_INTERFACE names another interface to watch.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/program.h"
#include "netmon/interface_table.h"
#include "platform/win32/application.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"
#include "settings/language_table.h"
#include "tray/tray_icon.h"
#include "win32/program_window.h"
#include "win32/program_with_intfs_file.h"
#include "win32/if_table.h"
#include "win32/pump.h"
#include "win32app/main_window.h"

namespace pv {
namespace {

constexpr wchar_t kDefaultTestInterface[] = L"pvtest0";
constexpr wchar_t kTestInterfaceVariable[] = L"PULSIVO_TEST_INTERFACE";

std::wstring TestInterfaceName() {
    wchar_t name[IF_MAX_STRING_SIZE + 1] = {};
    const DWORD n = ::GetEnvironmentVariableW(kTestInterfaceVariable, name, IF_MAX_STRING_SIZE + 1);
    return n > 0 && n <= IF_MAX_STRING_SIZE ? std::wstring(name, n) : std::wstring(kDefaultTestInterface);
}

struct FoundInterface {
    std::u16string key;
    NET_IFINDEX index = 0;
};

bool FindTestInterface(FoundInterface& found) {
    const test::IfTable table;
    if (!table) return false;
    const std::wstring name = TestInterfaceName();
    bool ok = false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& r = table->Table[i];
        if (name != r.Alias) continue;
        TGuid g{r.InterfaceGuid.Data1, r.InterfaceGuid.Data2, r.InterfaceGuid.Data3, {}};
        for (int k = 0; k < 8; ++k) g.Data4[k] = r.InterfaceGuid.Data4[k];
        found.key = GuidToString(g);
        found.index = r.InterfaceIndex;
        ok = true;
        break;
    }
    return ok;
}

// Sends a few datagrams to every node on the link of the interface (link-local multicast): the
// traffic never leaves the veth pair.
void SendOnLink(NET_IFINDEX index, int datagrams) {
    SOCKET s = ::socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    DWORD ifindex = index;
    ::setsockopt(s, IPPROTO_IPV6, IPV6_MULTICAST_IF, reinterpret_cast<const char*>(&ifindex), sizeof ifindex);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(9);  // discard
    ::inet_pton(AF_INET6, "ff02::1", &to.sin6_addr);
    to.sin6_scope_id = index;
    char payload[512] = {};
    for (int i = 0; i < datagrams; ++i)
        ::sendto(s, payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::closesocket(s);
}

class ActivityTest : public test::ProgramWithIntfsFileTest {
protected:
    void SetUp() override {
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
        if (!FindTestInterface(intf))
            GTEST_SKIP() << "no interface \"" << std::string(TestInterfaceName().begin(), TestInterfaceName().end())
                         << "\" (tools/test.sh creates \"pvtest0\" as root)";
        // Watch the test interface with its own icon; the all-interfaces icon only as a fallback.
        const std::wstring key(intf.key.begin(), intf.key.end());
        ASSERT_NO_FATAL_FAILURE(SetUpWithIntfsFile(L"[{PULSIVO-ALL}]\r\nOwnIcon=0\r\n\r\n[" + key +
                                                   L"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Default2\r\n\r\n"));
    }
    void TearDown() override {
        ProgramWithIntfsFileTest::TearDown();
        ::WSACleanup();
    }
    TInterfaceEntry* Watched() { return program->Intfs()->Find(intf.key); }
    // The picture the watched icon shows after the next tick.
    std::optional<TPictureKind> NextPicture() {
        const std::uint64_t ticks = program->TickCount();
        EXPECT_TRUE(test::PumpUntil([&] { return program->TickCount() > ticks; }, 5000));
        return Watched() != nullptr ? program->Display()->ShownPicture(*Watched()) : std::nullopt;
    }
    // Starts the program with its clock and waits until the watched interface shows its own icon.
    void StartWatching() {
        ASSERT_NO_FATAL_FAILURE(test::CreateProgramWindow(window, program, true));
        program->Launch();
        ASSERT_TRUE(test::PumpUntil([&] { return Watched() != nullptr && program->Display()->TrayIconOf(*Watched())->Visible(); }, 10000))
            << "the watched interface gets its own visible icon";
    }
    // Waits for an idle tick (the link may still be settling: router solicitations and the like).
    bool WaitForIdle() {
        bool idle = false;
        for (int i = 0; i < 12 && !idle; ++i) idle = NextPicture() == TPictureKind::Idle;
        return idle;
    }
    // Sends until a tick shows the watched interface sending.
    bool SendUntilShown() {
        bool sending = false;
        for (int i = 0; i < 6 && !sending; ++i) {
            SendOnLink(intf.index, 20);
            const std::optional<TPictureKind> picture = NextPicture();
            sending = picture == TPictureKind::SentOnly || picture == TPictureKind::Both;
        }
        return sending;
    }

    FoundInterface intf;
};

TEST_F(ActivityTest, WatchedInterfaceShowsTrafficThenIdles) {
    ASSERT_NO_FATAL_FAILURE(StartWatching());
    TInterfaceEntry* all = program->Intfs()->Find(kAllIntfsKey);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(program->Display()->TrayIconOf(*all)->Visible()) << "show-only: hidden while an interface shows its own icon";

    int index = -1;
    const TIconSet* set = program->Sets()->FindIconSet(u"Default2", index);
    ASSERT_NE(set, nullptr);
    // The set's pictures decode: the idle and the sending pictures exist at the tray's size.
    const int size = program->Display()->PictureSize();
    ASSERT_NE(program->Sets()->Picture(*set, TPictureKind::Idle, size, false), 0u);
    ASSERT_NE(program->Sets()->Picture(*set, TPictureKind::SentOnly, size, false), 0u);

    ASSERT_TRUE(WaitForIdle()) << "the veth pair never went quiet";
    EXPECT_TRUE(SendUntilShown()) << "traffic on the watched interface shows";
    EXPECT_NE(program->Display()->TrayIconOf(*Watched())->Hint().find(u"\r\n"), std::u16string::npos) << "a tip with traffic lines";
    EXPECT_TRUE(WaitForIdle()) << "back to idle once the traffic stopped";
}

// The sleep and the resume come as Windows announces them, to the main window (Wine never does:
// the test posts them); the program arms its timer anew, the ticks go on, the icons follow the
// traffic, and the rates start afresh.
TEST_F(ActivityTest, AfterSuspendAndResumeTheIconsFollowTraffic) {
    ASSERT_NO_FATAL_FAILURE(StartWatching());
    program->Opts()->ShowRates = true;
    ASSERT_TRUE(WaitForIdle()) << "the veth pair never went quiet";
    const HWND main = reinterpret_cast<HWND>(window->Handle());

    ::PostMessageW(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    ASSERT_TRUE(test::PumpUntil([&] { return program->Intfs()->Suspended(); }, 5000)) << "the sleep reaches the program";
    EXPECT_TRUE(SendUntilShown()) << "the icons follow the traffic until the sleep begins";
    EXPECT_EQ(Watched()->SentRate, 0u) << "no rate is measured while a sleep is announced";

    const std::uint32_t event = program->Timer()->TimerId();
    ::PostMessageW(main, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    ::PostMessageW(main, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    ASSERT_TRUE(test::PumpUntil([&] { return !program->Intfs()->Suspended(); }, 5000)) << "the resume reaches the program";
    EXPECT_NE(program->Timer()->TimerId(), event) << "the timer runs on a newly armed event";

    ASSERT_TRUE(WaitForIdle()) << "the ticks go on after the resume";
    bool measured = false;
    for (int i = 0; i < 6 && !measured; ++i) {
        ASSERT_TRUE(SendUntilShown()) << "the icons follow the traffic after the resume";
        measured = Watched()->SentRate > 0;
    }
    EXPECT_TRUE(measured) << "the rates are measured again";
    const std::u16string tip = program->Display()->TrayIconOf(*Watched())->Hint();
    EXPECT_NE(tip.find(u"\u2191 "), std::u16string::npos) << "the tip has its rate line";
    EXPECT_TRUE(WaitForIdle()) << "back to idle once the traffic stopped";
}

}  // namespace
}  // namespace pv
