// The interface-table service over replayed dumps and a fake sysfs tree: the tables it hands out
// hold what the link table reads, failed reads hand out nothing, rows past the end read as no
// interface, and two threads may read at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "linux/if_row_check.h"
#include "linux/link_fixtures.h"
#include "linux/netlink_builder.h"
#include "platform/linux/ip_helper.h"

namespace pv::linuxnet {
namespace {

using namespace test;

// A virtio adapter with a model and no speed, as on the machine the dump was recorded on.
void FillTree(TFakeSysfs& tree) {
    tree.AddDevice("eth0", "virtio_net");
    tree.SetSpeed("eth0", "-1\n");
    tree.SetUdevModel(4, "Virtio 1.0 network device");
}

std::unique_ptr<TLinkReader> ReplayingReader(std::vector<TDatagrams> dumps, const TFakeSysfs& tree) {
    return std::make_unique<TLinkReader>(std::make_unique<TReplayedDumps>(std::move(dumps)),
                                         std::make_unique<TFileLinkFacts>(tree.Root()));
}

// The rows of a table as the program takes them: through RowCount and ReadRow.
std::vector<TMibIfRow2> RowsOf(IIpHelperLibrary& library, const RawIfTable* table) {
    std::vector<TMibIfRow2> rows(library.RowCount(table));
    for (std::uint32_t i = 0; i < rows.size(); ++i) library.ReadRow(table, i, rows[i]);
    return rows;
}

// The rows a link table of its own reads from the same dump and tree.
std::vector<TMibIfRow2> LinkTableRows(const TDatagrams& dump, const TFakeSysfs& tree) {
    TReplayedDumps source({dump});
    TFileLinkFacts facts(tree.Root());
    TLinkTable table(source, facts);
    std::vector<TMibIfRow2> rows;
    EXPECT_EQ(table.Read(rows), 0);
    return rows;
}

TEST(IpHelper, LoadGivesBothEntryPoints) {
    std::unique_ptr<IIpHelperLibrary> library = DefaultService<IIpHelper>().Load();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->HasGetIfTable2());
    EXPECT_TRUE(library->HasFreeMibTable());
}

class IpHelperTable : public ::testing::Test {
protected:
    void SetUp() override { FillTree(Tree_); }

    TFakeSysfs Tree_;
    TLinkKeyList Keys_;
};

TEST_F(IpHelperTable, HandsOutTheRowsTheLinkTableReads) {
    for (const char* file : {"machine.hex", "namespace_veth_bridge.hex"}) {
        SCOPED_TRACE(file);
        const TDatagrams dump = ReadRecordedDump(DumpPath(file));
        TLinkIpHelperLibrary library(ReplayingReader({dump}, Tree_), Keys_);
        RawIfTable* table = nullptr;
        ASSERT_EQ(library.GetIfTable2(table), 0u);
        ASSERT_NE(table, nullptr);
        const std::vector<TMibIfRow2> want = LinkTableRows(dump, Tree_);
        ASSERT_FALSE(want.empty());
        ExpectSameRows(RowsOf(library, table), want);
        library.FreeMibTable(table);
    }
}

TEST_F(IpHelperTable, EachTableKeepsItsOwnRows) {
    // Two reads of two different tables, both held at once: the first one's rows stay its own.
    const TDatagrams machine = ReadRecordedDump(DumpPath("machine.hex"));
    const TDatagrams veths = ReadRecordedDump(DumpPath("namespace_veth_bridge.hex"));
    TLinkIpHelperLibrary library(ReplayingReader({machine, veths}, Tree_), Keys_);
    RawIfTable* first = nullptr;
    RawIfTable* second = nullptr;
    ASSERT_EQ(library.GetIfTable2(first), 0u);
    ASSERT_EQ(library.GetIfTable2(second), 0u);
    ASSERT_NE(first, second);
    ExpectSameRows(RowsOf(library, first), LinkTableRows(machine, Tree_));
    ExpectSameRows(RowsOf(library, second), LinkTableRows(veths, Tree_));
    library.FreeMibTable(first);
    ExpectSameRows(RowsOf(library, second), LinkTableRows(veths, Tree_));
    library.FreeMibTable(second);
    library.FreeMibTable(nullptr);  // as FreeMibTable of nothing: no effect
}

struct TFailedDump {
    const char* Name;
    TDatagrams Dump;
    std::uint32_t Error;
};

TEST_F(IpHelperTable, FailedReadsGiveTheirErrorAndNoTable) {
    const TFailedDump cases[] = {
        {"the kernel refuses", {Concat({ErrorMessage(-EPERM)})}, EPERM},
        {"the dump never ends", {Concat({SimpleLink(1, "lo")})}, ETIMEDOUT},
        {"broken framing", {TBytes{0x10, 0x00, 0x00}}, EBADMSG},
    };
    const TDatagrams good = ReadRecordedDump(DumpPath("machine.hex"));
    for (const TFailedDump& c : cases) {
        SCOPED_TRACE(c.Name);
        TLinkKeyList keys;
        TLinkIpHelperLibrary library(ReplayingReader({c.Dump, good}, Tree_), keys);
        RawIfTable* table = reinterpret_cast<RawIfTable*>(&keys);  // anything but null: must be cleared
        EXPECT_EQ(library.GetIfTable2(table), c.Error);
        EXPECT_EQ(table, nullptr);
        std::vector<TGuid> listed;
        EXPECT_FALSE(keys.Newest(listed)) << "a failed read publishes no keys";

        // The next period reads again, and succeeds.
        ASSERT_EQ(library.GetIfTable2(table), 0u);
        ExpectSameRows(RowsOf(library, table), LinkTableRows(good, Tree_));
        library.FreeMibTable(table);
        EXPECT_TRUE(keys.Newest(listed));
    }
}

TEST_F(IpHelperTable, RowsPastTheEndReadAsNoInterface) {
    TLinkIpHelperLibrary library(ReplayingReader({ReadRecordedDump(DumpPath("machine.hex"))}, Tree_), Keys_);
    RawIfTable* table = nullptr;
    ASSERT_EQ(library.GetIfTable2(table), 0u);
    const std::uint32_t count = library.RowCount(table);
    ASSERT_GT(count, 0u);
    for (const std::uint32_t index : {count, count + 1, std::uint32_t{0xFFFFFFFF}}) {
        SCOPED_TRACE(index);
        TMibIfRow2 row;
        library.ReadRow(table, 0, row);  // a real row first: the read past the end must clear it
        library.ReadRow(table, index, row);
        ExpectSameRow(row, TMibIfRow2{});
        EXPECT_EQ(row.MediaConnectState, kMediaConnectStateUnknown);
    }
    library.FreeMibTable(table);

    EXPECT_EQ(library.RowCount(nullptr), 0u);
    TMibIfRow2 row;
    row.MediaConnectState = kMediaConnectStateConnected;
    library.ReadRow(nullptr, 0, row);
    EXPECT_EQ(row.MediaConnectState, kMediaConnectStateUnknown);
}

TEST_F(IpHelperTable, TwoThreadsReadingAtOnceEachGetAWholeTable) {
    const TDatagrams dump = ReadRecordedDump(DumpPath("machine.hex"));
    const std::vector<TMibIfRow2> want = LinkTableRows(dump, Tree_);
    TLinkIpHelperLibrary library(ReplayingReader({dump}, Tree_), Keys_);
    constexpr int kReadsPerThread = 200;
    auto reads = [&] {
        for (int i = 0; i < kReadsPerThread; ++i) {
            RawIfTable* table = nullptr;
            ASSERT_EQ(library.GetIfTable2(table), 0u);
            ExpectSameRows(RowsOf(library, table), want);
            library.FreeMibTable(table);
        }
    };
    std::thread timer(reads);
    reads();
    timer.join();
}

// Without privileges: the running system's table has the loopback, keyed like every other link.
TEST(IpHelperSystem, ReadsThisMachinesTable) {
    TLinkKeyList keys;
    TLinkIpHelperLibrary library(TLinkReader::System(), keys);
    RawIfTable* table = nullptr;
    ASSERT_EQ(library.GetIfTable2(table), 0u);
    const std::vector<TMibIfRow2> rows = RowsOf(library, table);
    library.FreeMibTable(table);
    const auto loopbacks = std::count_if(rows.begin(), rows.end(), [](const TMibIfRow2& r) { return r.Type == kIfTypeSoftwareLoopback; });
    EXPECT_EQ(loopbacks, 1);
    std::vector<TGuid> listed;
    ASSERT_TRUE(keys.Newest(listed));
    EXPECT_EQ(listed.size(), rows.size() - 1);
}

}  // namespace
}  // namespace pv::linuxnet
