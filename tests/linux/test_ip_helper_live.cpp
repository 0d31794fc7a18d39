// The interface-table service and the key list on this machine's kernel, over a veth pair of the
// test's own: the pair's near end is a row and a listed key, frames sent to it raise its row's
// counters, and once the pair is removed it is neither. Skips itself where it may not create one.
#include <gtest/gtest.h>

#include <algorithm>

#include "linux/veth_pair.h"
#include "platform/linux/registry.h"
#include "platform/utf.h"

namespace pv::linuxnet {
namespace {

using namespace test;

constexpr TMacAddress kNearAddress{0x02, 0x70, 0x76, 0x69, 0x68, 0x01};
constexpr TMacAddress kFarAddress{0x02, 0x70, 0x76, 0x69, 0x68, 0x02};
constexpr std::size_t kFrameBytes = 300;
constexpr int kFrames = 40;

class LiveIpHelper : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = Pair_.Create(); !why.empty()) GTEST_SKIP() << why;
    }

    // The newest table as the program reads it, and the row of the interface `name` in it.
    std::vector<TMibIfRow2> ReadTable() {
        RawIfTable* table = nullptr;
        EXPECT_EQ(Library_.GetIfTable2(table), 0u);
        std::vector<TMibIfRow2> rows(Library_.RowCount(table));
        for (std::uint32_t i = 0; i < rows.size(); ++i) Library_.ReadRow(table, i, rows[i]);
        Library_.FreeMibTable(table);
        return rows;
    }
    static const TMibIfRow2* RowOf(const std::vector<TMibIfRow2>& rows, const std::string& name) {
        const std::u16string alias = Utf8ToUtf16(name);
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const TMibIfRow2& r) {
            return std::u16string_view(r.Alias.data()) == alias;
        });
        return it == rows.end() ? nullptr : &*it;
    }
    std::vector<std::u16string> ListedKeys() {
        std::vector<std::u16string> names;
        EXPECT_TRUE(Registry_.SubkeyNames(kTcpipInterfacesKey, names));
        return names;
    }
    static bool Contains(const std::vector<std::u16string>& names, const std::u16string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    TVethPair Pair_{"pvih", kNearAddress, kFarAddress};
    TLinkKeyList Keys_;
    TLinkIpHelperLibrary Library_{TLinkReader::System(), Keys_};
    TLinkRegistryReader Registry_{Keys_};
};

TEST_F(LiveIpHelper, ThePairComesAndGoesInTheTableAndTheKeyList) {
    std::vector<TMibIfRow2> rows = ReadTable();
    const TMibIfRow2* row = RowOf(rows, Pair_.Near());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(RowOf(rows, Pair_.Far()), nullptr) << "the far end is in another namespace";
    EXPECT_EQ(row->MediaConnectState, kMediaConnectStateConnected);
    const std::u16string key = GuidToString(row->InterfaceGuid);
    EXPECT_TRUE(Contains(ListedKeys(), key));

    ASSERT_TRUE(Pair_.RemoveLink());
    rows = ReadTable();
    EXPECT_EQ(RowOf(rows, Pair_.Near()), nullptr);
    EXPECT_FALSE(Contains(ListedKeys(), key));
}

TEST_F(LiveIpHelper, FramesRaiseTheRowsCounters) {
    const std::uint64_t bytes = kFrames * kFrameBytes;
    std::vector<TMibIfRow2> rows = ReadTable();
    ASSERT_NE(RowOf(rows, Pair_.Near()), nullptr);
    const TMibIfRow2 before = *RowOf(rows, Pair_.Near());

    ASSERT_TRUE(Pair_.SendFromNear(kFrames, kFrameBytes));
    ASSERT_TRUE(Pair_.SendFromFar(kFrames, kFrameBytes));
    rows = ReadTable();
    ASSERT_NE(RowOf(rows, Pair_.Near()), nullptr);
    const TMibIfRow2& after = *RowOf(rows, Pair_.Near());
    EXPECT_GE(after.OutOctets - before.OutOctets, bytes);
    EXPECT_GE(after.InOctets - before.InOctets, bytes);
    EXPECT_EQ(after.InterfaceGuid, before.InterfaceGuid);
}

}  // namespace
}  // namespace pv::linuxnet
