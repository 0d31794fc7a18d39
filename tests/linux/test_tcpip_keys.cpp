// The list of TCP/IP interface keys: the keys of the newest table's links but the loopback, in the
// text form the program parses; a table read for the list when none was read yet; every other
// registry path missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "linux/link_fixtures.h"
#include "linux/netlink_builder.h"
#include "netmon/guid_map.h"
#include "netmon/interface_sampling.h"
#include "platform/linux/link_key.h"
#include "platform/linux/registry.h"

namespace pv::linuxnet {
namespace {

using namespace test;

std::unique_ptr<TLinkReader> ReplayingReader(std::vector<TDatagrams> dumps, const TFakeSysfs& tree) {
    return std::make_unique<TLinkReader>(std::make_unique<TReplayedDumps>(std::move(dumps)),
                                         std::make_unique<TFileLinkFacts>(tree.Root()));
}

// The keys of a table's rows but the loopback's, in the table's order.
std::vector<TGuid> IpInterfaceKeys(IIpHelperLibrary& library, const RawIfTable* table) {
    std::vector<TGuid> keys;
    for (std::uint32_t i = 0; i < library.RowCount(table); ++i) {
        TMibIfRow2 row;
        library.ReadRow(table, i, row);
        if (row.Type != kIfTypeSoftwareLoopback) keys.push_back(row.InterfaceGuid);
    }
    return keys;
}

// The names parsed as the program parses them; a name it cannot parse fails the test.
std::vector<TGuid> ParsedKeys(const std::vector<std::u16string>& names) {
    std::vector<TGuid> keys;
    for (const std::u16string& name : names) {
        const std::optional<TGuid> key = GuidFromKey(name);
        EXPECT_TRUE(key.has_value()) << "not a key: " << std::string(name.begin(), name.end());
        if (key) keys.push_back(*key);
    }
    return keys;
}

TEST(KeyText, IsTheRegistryFormOfTheKey) {
    const TGuid key{0x01234567u, 0x89ABu, 0xCDEFu, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(GuidToString(key), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
    const TGuid keys[] = {
        key,
        TGuid{},
        TGuid{0xFFFFFFFFu, 0xFFFFu, 0xFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        KeyFromName("eth0"),
        TGuid{0x0000000Au, 0x00B0u, 0x0C00u, {0xD0, 0x0E, 0, 0, 0, 0, 0, 0x0F}},  // every digit's place
    };
    for (const TGuid& k : keys) {
        const std::u16string text = GuidToString(k);
        EXPECT_EQ(GuidFromKey(text), k) << std::string(text.begin(), text.end());
    }
}

class TcpipKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Tree_.AddDevice("eth0", "virtio_net");
        Machine_ = ReadRecordedDump(DumpPath("machine.hex"));
        Veths_ = ReadRecordedDump(DumpPath("namespace_veth_bridge.hex"));
    }
    // A reader the key list may make; counts how often it does.
    TLinkRegistryReader::TReaderFactory Factory(std::vector<TDatagrams> dumps) {
        return [this, dumps] {
            ++ReadersMade_;
            return ReplayingReader(dumps, Tree_);
        };
    }

    TFakeSysfs Tree_;
    TDatagrams Machine_, Veths_;
    TLinkKeyList Keys_;
    int ReadersMade_ = 0;
};

TEST_F(TcpipKeys, ListTheNewestTablesLinksButTheLoopback) {
    TLinkIpHelperLibrary library(ReplayingReader({Machine_, Veths_}, Tree_), Keys_);
    TLinkRegistryReader registry(Keys_, Factory({Machine_}));
    for (const char* file : {"machine.hex", "namespace_veth_bridge.hex"}) {
        SCOPED_TRACE(file);
        RawIfTable* table = nullptr;
        ASSERT_EQ(library.GetIfTable2(table), 0u);
        const std::vector<TGuid> want = IpInterfaceKeys(library, table);
        library.FreeMibTable(table);
        ASSERT_FALSE(want.empty());

        std::vector<std::u16string> names{u"left from before"};
        ASSERT_TRUE(registry.SubkeyNames(kTcpipInterfacesKey, names));
        EXPECT_EQ(ParsedKeys(names), want);
    }
    EXPECT_EQ(ReadersMade_, 0) << "a table was read already: the list reads none of its own";
}

TEST_F(TcpipKeys, BeforeAnyTableTheListReadsOne) {
    TLinkRegistryReader registry(Keys_, Factory({Machine_}));
    std::vector<std::u16string> names;
    ASSERT_TRUE(registry.SubkeyNames(kTcpipInterfacesKey, names));
    EXPECT_EQ(ReadersMade_, 1);

    TLinkIpHelperLibrary library(ReplayingReader({Machine_}, Tree_), Keys_);
    RawIfTable* table = nullptr;
    ASSERT_EQ(library.GetIfTable2(table), 0u);
    EXPECT_EQ(ParsedKeys(names), IpInterfaceKeys(library, table));
    library.FreeMibTable(table);

    // Its own read counts as the newest table: the next list reads nothing.
    std::vector<std::u16string> again;
    ASSERT_TRUE(registry.SubkeyNames(kTcpipInterfacesKey, again));
    EXPECT_EQ(again, names);
    EXPECT_EQ(ReadersMade_, 1);
}

TEST_F(TcpipKeys, ATableThatCannotBeReadLeavesTheNamesAsTheyWere) {
    TLinkRegistryReader registry(Keys_, Factory({{Concat({ErrorMessage(-EACCES)})}, Machine_}));
    std::vector<std::u16string> names{u"kept"};
    EXPECT_FALSE(registry.SubkeyNames(kTcpipInterfacesKey, names));
    EXPECT_EQ(names, std::vector<std::u16string>{u"kept"});
    // The next list tries again, with the same reader.
    EXPECT_TRUE(registry.SubkeyNames(kTcpipInterfacesKey, names));
    EXPECT_EQ(ReadersMade_, 1);
    EXPECT_NE(names, std::vector<std::u16string>{u"kept"});
}

TEST_F(TcpipKeys, OnlyThatPathExists) {
    TLinkRegistryReader registry(Keys_, Factory({Machine_}));
    const std::u16string path = kTcpipInterfacesKey;
    std::u16string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; });
    const std::u16string missing[] = {
        u"",
        u"SYSTEM\\CurrentControlSet\\services\\Tcpip\\Parameters",
        path + u"\\{01234567-89AB-CDEF-0123-456789ABCDEF}",
        path + u"\\",
        path.substr(0, path.size() - 1) + u"Z",
        u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
        std::u16string(path.size(), u'\0'),
    };
    for (const std::u16string& other : missing) {
        std::vector<std::u16string> names{u"kept"};
        EXPECT_FALSE(registry.SubkeyNames(other, names)) << std::string(other.begin(), other.end());
        EXPECT_EQ(names, std::vector<std::u16string>{u"kept"});
    }
    EXPECT_EQ(ReadersMade_, 0) << "no table is read for a path that does not exist";
    std::vector<std::u16string> names;
    EXPECT_TRUE(registry.SubkeyNames(lower, names)) << "registry paths ignore case";
    EXPECT_FALSE(names.empty());
}

}  // namespace
}  // namespace pv::linuxnet
