// The connection editor opens the connection NetworkManager has on the adapter a shortcut names:
// a NetworkManager of the test's own on a stand-in system bus, a recording launcher and a stand-in
// nm-connection-editor first on PATH.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "environment_scope.h"
#include "linux/bus_daemon.h"
#include "linux/bus_test_support.h"
#include "linux/fake_network_manager.h"
#include "platform/linux/ip_helper.h"
#include "platform/linux/network_manager.h"
#include "platform/linux/shell.h"
#include "platform/message_box.h"
#include "platform/shell.h"

namespace pv {
namespace {

using linuxnet::test::TFakeConnections;
using linuxnet::test::TFakeDevice;
using linuxnet::test::TFakeNetworkManager;
using Argv = std::vector<std::string>;

constexpr char kActiveUuid[] = "7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b34";
constexpr char kFirstAvailableUuid[] = "0d1e2f30-4152-4637-8899-aabbccddeeff";
constexpr char kSecondAvailableUuid[] = "ffeeddcc-bbaa-4988-7766-554433221100";
// Keys as the program writes them, and the links they stand for in these tests.
constexpr char16_t kWiredKey[] = u"{5B0D6C1A-93E2-5F6C-A148-2B70C60E95D3}";
constexpr char16_t kOtherKey[] = u"{0A0B0C0D-0000-5000-8000-000000000001}";
constexpr char kWiredLink[] = "pvm0";
constexpr char kOtherLink[] = "pvm1";
constexpr char16_t kConnectionsFolder[] =
    u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}\\::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\::";

TEST(ConnectionUuid, OnlyTheUsualFormIsAUuid) {
    struct Case {
        std::string Text;
        bool Uuid;
    };
    const Case cases[] = {
        {kActiveUuid, true},
        {"7A3F9C2E-1B4D-4E8A-9F60-2C5D8E1A7B34", true},
        {"", false},
        {"7a3f9c2e1b4d4e8a9f602c5d8e1a7b34", false},       // no dashes
        {"7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b3", false},    // one short
        {"7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b345", false},  // one long
        {"-a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b34", false},   // an option's dash in front
        {"7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b3\n", false},
        {"7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b3g", false},
        {"7a3f9c2e-1b4d-4e8a--f60-2c5d8e1a7b34", false},
        {"7a3f9c2e 1b4d-4e8a-9f60-2c5d8e1a7b34", false},
        {std::string("7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b3\0", 36), false},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxnet::IsUuidText(c.Text), c.Uuid) << c.Text;
}

TEST(ConnectionUuid, AShortcutNamesAnAdapterByItsLastItem) {
    struct Case {
        std::u16string File;
        std::u16string Key;
    };
    const Case cases[] = {
        {std::u16string(kConnectionsFolder) + kWiredKey, kWiredKey},
        {std::u16string(kConnectionsFolder) + u"{PULSIVO-ALL}", u"{PULSIVO-ALL}"},
        {u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}\\::{7007ACC7-3202-11D1-AAD2-00805FC1270E}", {}},  // the folder
        {u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}\\{4D36E972-E325-11CE-BFC1-08002BE10318}", {}},  // no item mark
        {u"/usr/bin\\control.exe", {}},
        {std::u16string(kConnectionsFolder), {}},
        {std::u16string(kConnectionsFolder) + u"{", {}},
        {u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}\\::{2227A280-3AEA-1069-A2DE-08002B30309D}\\::{5B0D6C1A-93E2-5F6C-A148-2B70C60E95D3}",
         {}},  // an item of another folder
        {u"::{7007acc7-3202-11d1-aad2-00805fc1270e}\\::{abc}", u"{abc}"},
        {std::u16string(kConnectionsFolder) + u"{x", {}},
        {u"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(linuxsys::ShortcutInterfaceKey(c.File), c.Key);
}

class ConnectionEditor : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Bus_.Address().empty());
        Folder_ = g_dir_make_tmp("pulsivo-editor-XXXXXX", nullptr);
        ASSERT_NE(Folder_, nullptr);
        Editor_ = std::string(Folder_) + "/nm-connection-editor";
        std::ofstream(Editor_) << "#!/bin/sh\nexit 0\n";
        chmod(Editor_.c_str(), 0755);
        Environment_.Set("PATH", Folder_);
        Environment_.Set("XDG_CURRENT_DESKTOP", "XFCE");
        linuxsys::SetLauncher([this](const Argv& argv) {
            Launched_.push_back(argv);
            return true;
        });
        linuxsys::SetLinkNameLookup([](std::u16string_view key) -> std::string {
            if (key == kWiredKey) return kWiredLink;
            if (key == kOtherKey) return kOtherLink;
            return {};
        });
        Service<IMessageBox>::Override(&NoMessages_);
    }
    void TearDown() override {
        Service<IMessageBox>::Override(nullptr);
        linuxsys::SetLauncher({});
        linuxsys::SetLinkNameLookup({});
        if (Folder_ != nullptr) {
            g_remove(Editor_.c_str());
            g_rmdir(Folder_);
            g_free(Folder_);
        }
    }

    // The argument vectors started for a request. It runs on a thread of its own: its calls are
    // answered by the fake, which needs this thread's main context to run meanwhile.
    std::vector<Argv> Launch(const TShellRequest& request) {
        Launched_.clear();
        std::atomic<bool> done = false;
        std::thread caller([&] {
            Shell().Execute(request);
            done = true;
        });
        sni::test::RunUntil([&] { return done.load(); }, 10000);
        caller.join();
        return Launched_;
    }
    std::vector<Argv> LaunchFor(std::u16string_view key, std::u16string verb = {}) {
        return Launch({0, std::move(verb), kConnectionsFolder + std::u16string(key), {}, {}, sw::kShowNormal});
    }
    Argv Editor(std::optional<std::string> uuid = std::nullopt) const {
        if (!uuid) return {Editor_};
        return {Editor_, "--edit", *uuid};
    }

    // A message box that fails the test: no case here has anything to say.
    class TNoMessages : public IMessageBox {
    public:
        int Show(WindowHandle, const std::u16string&, const std::u16string&, std::uint32_t) override {
            ADD_FAILURE() << "a message was shown";
            return 1;
        }
    };

    linuxapp::test::TBusDaemon Bus_;
    linuxapp::test::TSystemBusAddress SystemBus_{Bus_.Address()};
    TFakeNetworkManager NetworkManager_{Bus_};
    test::TEnvironmentScope Environment_;
    TNoMessages NoMessages_;
    gchar* Folder_ = nullptr;
    std::string Editor_;
    std::vector<Argv> Launched_;
};

// What NetworkManager has on the adapter decides what the editor gets: the active connection,
// else the first it could activate, else nothing; an answer that is not a UUID is never passed on.
TEST_F(ConnectionEditor, OpensTheConnectionNetworkManagerHasOnTheAdapter) {
    struct Case {
        const char* Name;
        std::optional<std::string> Active;
        std::vector<std::string> Available;
        std::optional<std::string> Edited;
    };
    const Case cases[] = {
        {"active", kActiveUuid, {kFirstAvailableUuid}, kActiveUuid},
        {"active in capitals", "7A3F9C2E-1B4D-4E8A-9F60-2C5D8E1A7B34", {}, "7A3F9C2E-1B4D-4E8A-9F60-2C5D8E1A7B34"},
        {"none active: the first available", std::nullopt, {kFirstAvailableUuid, kSecondAvailableUuid},
         kFirstAvailableUuid},
        {"no connection at all", std::nullopt, {}, std::nullopt},
        {"active Uuid not a UUID", "not-a-uuid", {kFirstAvailableUuid}, std::nullopt},
        {"active Uuid an option", "--help", {}, std::nullopt},
        {"active Uuid starts with a dash", "-a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b34", {}, std::nullopt},
        {"active Uuid holds a newline", "7a3f9c2e-1b4d-4e8a-9f60-2c5d8e1a7b3\n", {}, std::nullopt},
        {"active Uuid empty", "", {}, std::nullopt},
        {"available uuid hostile", std::nullopt, {"-rf /", kFirstAvailableUuid}, std::nullopt},
        {"available uuid with a newline", std::nullopt, {std::string(kFirstAvailableUuid) + "\n--version"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeDevice device;
        device.Interface = kWiredLink;
        TFakeDevice other;  // another device, with a connection of its own, is never the one asked for
        other.Interface = kOtherLink;
        const std::string otherPath = NetworkManager_.AddDevice(other, {kSecondAvailableUuid, {}});
        const std::string path = NetworkManager_.AddDevice(device, {c.Active, c.Available});
        ASSERT_TRUE(NetworkManager_.Start());
        EXPECT_EQ(LaunchFor(kWiredKey), std::vector<Argv>{Editor(c.Edited)});
        EXPECT_EQ(LaunchFor(kWiredKey, u"properties"), std::vector<Argv>{Editor(c.Edited)});
        NetworkManager_.Stop();
        NetworkManager_.RemoveDevice(path);
        NetworkManager_.RemoveDevice(otherPath);
    }
}

// Every way of not finding the connection ends in the plain editor, started once.
TEST_F(ConnectionEditor, WithoutTheAdaptersConnectionThePlainEditorStarts) {
    TFakeDevice device;
    device.Interface = kWiredLink;
    NetworkManager_.AddDevice(device, {kActiveUuid, {}});
    ASSERT_TRUE(NetworkManager_.Start());
    EXPECT_EQ(LaunchFor(kOtherKey), std::vector<Argv>{Editor()}) << "NetworkManager has no device of that name";
    EXPECT_EQ(LaunchFor(u"{PULSIVO-ALL}"), std::vector<Argv>{Editor()}) << "no link has the key";
    EXPECT_EQ(Launch({0, {}, u"::{208D2C60-3AEA-1069-A2D7-08002B30309D}\\::{7007ACC7-3202-11D1-AAD2-00805FC1270E}",
                      {}, {}, sw::kShowNormal}),
              std::vector<Argv>{Editor()})
        << "the connections folder names no adapter";
    EXPECT_EQ(Launch({0, u"open", u"/usr/bin\\control.exe", u"ncpa.cpl", {}, sw::kShowNormal}),
              std::vector<Argv>{Editor()});

    NetworkManager_.Stop();
    EXPECT_EQ(LaunchFor(kWiredKey), std::vector<Argv>{Editor()}) << "NetworkManager is not running";
    Environment_.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pulsivo-no-bus");
    EXPECT_EQ(LaunchFor(kWiredKey), std::vector<Argv>{Editor()}) << "there is no system bus";
}

// Other desktops' tools open their own network page: NetworkManager is not asked.
TEST_F(ConnectionEditor, OtherDesktopsToolsGetNoConnection) {
    const std::string tool = std::string(Folder_) + "/gnome-control-center";
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    chmod(tool.c_str(), 0755);
    TFakeDevice device;
    device.Interface = kWiredLink;
    NetworkManager_.AddDevice(device, {kActiveUuid, {}});
    ASSERT_TRUE(NetworkManager_.Start());
    Environment_.Set("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_EQ(LaunchFor(kWiredKey), (std::vector<Argv>{{tool, "network"}}));
    g_remove(tool.c_str());
}

// Without a lookup of the test's own, the key is found in the system's link table: the loopback's
// key, as the program has it, opens the connection NetworkManager has on "lo".
TEST_F(ConnectionEditor, TheKeyIsFoundInTheSystemsLinkTable) {
    linuxsys::SetLinkNameLookup({});
    std::u16string loopbackKey;
    {
        const auto reader = linuxnet::TLinkReader::System();
        std::vector<TMibIfRow2> rows;
        ASSERT_EQ(reader->Table.Read(rows), 0);
        for (std::size_t i = 0; i < rows.size() && i < reader->Table.Links().size(); ++i)
            if (reader->Table.Links()[i].Name == "lo") loopbackKey = GuidToString(rows[i].InterfaceGuid);
    }
    ASSERT_FALSE(loopbackKey.empty());
    TFakeDevice device;
    device.Interface = "lo";
    NetworkManager_.AddDevice(device, {kActiveUuid, {}});
    ASSERT_TRUE(NetworkManager_.Start());
    EXPECT_EQ(LaunchFor(loopbackKey), std::vector<Argv>{Editor(kActiveUuid)});
    EXPECT_EQ(LaunchFor(kWiredKey), std::vector<Argv>{Editor()}) << "a key of no link";
}

}  // namespace
}  // namespace pv
