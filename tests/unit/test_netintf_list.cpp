// The interface list: the all-interfaces entry, entries made from table rows, lookups without
// regard to case, iteration, removal, the reports of entries that join and leave the list, and an
// entry's caption.
#include "test_netintf.h"

namespace pv::test {
namespace {

// IntfCaption writes the alias followed by the description in parentheses, and leaves out the
// parentheses when either part is empty. An alias of blanks only counts as empty. An alias that is
// not blank is used as it stands, so " LAN " with "\tX\t" gives " LAN  (\tX\t)": the alias's own
// trailing space, then the separating space.
TEST(Caption, AliasDescriptionAndTrimmingRules) {
    struct Case {
        std::u16string alias, description, expected;
    };
    const Case cases[] = {
        {u"LAN", u"Intel Adapter", u"LAN (Intel Adapter)"},
        {u"LAN", u"", u"LAN"},
        {u"", u"Intel Adapter", u"Intel Adapter"},
        {u"   ", u"Intel Adapter", u"Intel Adapter"},  // blanks only: not an alias
        {u" LAN ", u"\tX\t", u" LAN  (\tX\t)"},       // kept untrimmed when not blank
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case, so no field is left over from the case before.
        TInterfaceEntry e;
        e.Alias = c.alias;
        e.Description = c.description;
        EXPECT_EQ(IntfCaption(e), c.expected);
    }
}

class IntfListTest : public NetIntfTest {};

// Next starts at index 0 on the all-interfaces entry and moves the index past it. At the end it
// returns false, sets the entry pointer to null and leaves the index where it was.
TEST_F(IntfListTest, ResetLeavesTheAllInterfacesEntryAloneWithItsDefaultsReportedOnce) {
    TInterfaceList& list = MakeList();
    int i = 0;
    TInterfaceEntry* e = nullptr;
    ASSERT_TRUE(list.Next(i, e));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(U8(e->Key), "{PULSIVO-ALL}");
    EXPECT_TRUE(e->OwnIcon);
    EXPECT_TRUE(e->InetIcon);
    EXPECT_EQ(U8(e->IconSet), "Default1");
    EXPECT_EQ(e->LinkState, 0);
    EXPECT_FALSE(e->FallbackIcon);
    EXPECT_EQ(added, std::vector<std::u16string>{u"{PULSIVO-ALL}"});
    EXPECT_FALSE(list.Next(i, e));
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(i, 1);

    // Clear followed by AddAll reports both entries gone, while still listed, and one new one.
    list.AddIntf(fake::MakeRow(1));
    // Cleared so that only the additions made by this Reset are checked.
    added.clear();
    list.Reset();
    EXPECT_EQ(list.Count(), 1);
    // Removals are reported from the last entry back to the first, so the row's entry comes before
    // the all-interfaces entry.
    EXPECT_EQ(removed, (std::vector<std::u16string>{KeyOf(fake::MakeRow(1)), u"{PULSIVO-ALL}"}));
    // Stays false only if every removal handler found its entry still in the list when it ran.
    EXPECT_FALSE(removedUnlisted);
    EXPECT_EQ(added, std::vector<std::u16string>{u"{PULSIVO-ALL}"});
    EXPECT_FALSE(disk.FileExists(kIntfsFile));  // neither reading nor clearing writes anything
}

// Starting at 1 skips the all-interfaces entry. With nothing after it, Next fails at once and
// still clears the pointer it was given.
TEST_F(IntfListTest, NextFromOneOnTheAllEntryAloneReturnsNothingAndKeepsTheIndex) {
    TInterfaceList& list = MakeList();
    int i = 1;
    TInterfaceEntry* e = &All();
    EXPECT_FALSE(list.Next(i, e));
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(i, 1);

    list.AddIntf(fake::MakeRow(1));
    list.AddIntf(fake::MakeRow(2));
    i = 1;
    std::vector<TInterfaceEntry*> walked;
    while (list.Next(i, e)) walked.push_back(e);
    EXPECT_EQ(walked.size(), 2u);
    // The walk ends with the index equal to Count: the all-interfaces entry plus two rows gives 3.
    EXPECT_EQ(i, 3);  // the number of entries
    EXPECT_EQ(walked[0], list.ByIndex(1));
    EXPECT_EQ(walked[1], list.ByIndex(2));
}

// Both ends are bounds-checked. With two entries, only 0 and 1 give an entry, while -1 and 2 give
// null.
TEST_F(IntfListTest, ByIndexOutsideTheListGivesNoEntry) {
    TInterfaceList& list = MakeList();
    list.AddIntf(fake::MakeRow(1));
    EXPECT_EQ(list.ByIndex(-1), nullptr);
    EXPECT_EQ(list.ByIndex(list.Count()), nullptr);
    EXPECT_NE(list.ByIndex(list.Count() - 1), nullptr);
}

// FindIndex returns the entry and writes its position. On a miss it returns null and writes -1,
// which the starting value of 99 makes visible. Find gives the same entry as FindIndex.
TEST_F(IntfListTest, FindIgnoresCaseOfTheAllKeyAndOfGuidKeys) {
    TInterfaceList& list = MakeList();
    const TMibIfRow2 row = fake::MakeRow(0xAB);
    TInterfaceEntry* added = list.AddIntf(row);
    const std::u16string key = KeyOf(row);
    std::u16string lower = key;
    for (char16_t& c : lower) c = fake::SimpleLower(c);
    // Without letters in the key, lowering would change nothing, and the lower-case case would
    // only repeat the exact one.
    ASSERT_NE(lower, key);  // the key holds letters

    struct Case {
        std::u16string key;
        TInterfaceEntry* entry;
        int index;
    } cases[] = {
        {u"{PULSIVO-ALL}", &All(), 0}, {u"{pulsivo-all}", &All(), 0}, {u"{Pulsivo-All}", &All(), 0},
        {key, added, 1},               {lower, added, 1},            {u"{00000000-0000-0000-0000-000000000000}", nullptr, -1},
        {u"", nullptr, -1},            {key.substr(1), nullptr, -1},
    };
    for (const Case& c : cases) {
        int index = 99;
        EXPECT_EQ(list.FindIndex(c.key, index), c.entry) << U8(c.key);
        EXPECT_EQ(index, c.index) << U8(c.key);
        EXPECT_EQ(list.Find(c.key), c.entry) << U8(c.key);
    }
}

// AddIntf copies identity, counters and link state from the row, and gives the new entry default
// settings.
TEST_F(IntfListTest, AddIntfTakesTheRowsIdentityCountersAndLinkState) {
    TInterfaceList& list = MakeList();
    TMibIfRow2 row = fake::MakeRow(7, u"Ethernet 2", u"Intel(R) Gigabit");
    // Alias is read only up to the first NUL, so "Ethernet 2" is cut to "Eth".
    row.Alias[3] = 0;  // text ends at the first NUL
    row.OperStatus = 2;
    row.InOctets = 5000;
    // RecvUnicast takes this kind-specific count (4000), while RecvTotal takes InOctets (5000).
    row.InUcastOctets = 4000;
    row.OutOctets = 900;  // no kind-specific sent counters: the total stands in
    TInterfaceEntry* e = list.AddIntf(row);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, list.ByIndex(1));
    EXPECT_EQ(e->Key, KeyOf(row));
    EXPECT_EQ(U8(e->Alias), "Eth");
    EXPECT_EQ(U8(e->Description), "Intel(R) Gigabit");
    EXPECT_EQ(e->RecvUnicast, 4000u);
    EXPECT_EQ(e->SentUnicast, 900u);
    EXPECT_EQ(e->RecvTotal, 5000u);
    EXPECT_EQ(e->SentTotal, 900u);
    EXPECT_EQ(e->LinkState, kLinkDown);
    EXPECT_FALSE(e->Received);
    EXPECT_FALSE(e->Sent);
    EXPECT_EQ(e->LinkSpeed, 0u);
    EXPECT_FALSE(e->Internet);
    EXPECT_FALSE(e->Present);
    // No stored settings: icon hidden, internet pictures on, the second default set.
    EXPECT_FALSE(e->OwnIcon);
    EXPECT_TRUE(e->InetIcon);
    EXPECT_EQ(U8(e->IconSet), "Default2");
    EXPECT_EQ(added.back(), e->Key) << "the new entry is reported once it is in the list";

    // Adding the same row again makes a second entry, not an update of the first; only its link
    // state is checked here.
    row.OperStatus = kIfOperStatusUp;
    EXPECT_EQ(list.AddIntf(row)->LinkState, kLinkUp);
}

TEST_F(IntfListTest, LinkStateIsUpOnlyForOperStatusUp) {
    // Any status other than 1 maps to down, including the largest 32-bit value.
    for (std::uint32_t status : {0u, 2u, 3u, 5u, 7u, 0xFFFFFFFFu}) EXPECT_EQ(TInterfaceList::LinkStateOf(status), kLinkDown);
    EXPECT_EQ(TInterfaceList::LinkStateOf(1), kLinkUp);
}

TEST_F(IntfListTest, RemoveOfAnUnknownKeyChangesAndWritesNothing) {
    TInterfaceList& list = MakeList();
    list.AddIntf(fake::MakeRow(1));
    // Cleared so that only operations made by Remove are checked for writes.
    disk.log.clear();
    list.Remove(u"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(disk.FileExists(kIntfsFile));
    for (const std::u16string& op : disk.log) EXPECT_FALSE(op.starts_with(u"write")) << U8(op);
}

TEST_F(IntfListTest, RemoveSavesReportsTheEntryGoneAndLaterEntriesMoveDown) {
    TInterfaceList& list = MakeList();
    const TMibIfRow2 r1 = fake::MakeRow(1), r2 = fake::MakeRow(2), r3 = fake::MakeRow(3);
    list.AddIntf(r1);
    TInterfaceEntry* e2 = list.AddIntf(r2);
    TInterfaceEntry* e3 = list.AddIntf(r3);
    e2->OwnIcon = true;

    std::u16string lower = KeyOf(r2);
    for (char16_t& c : lower) c = fake::SimpleLower(c);
    // The key is lowered to show that Remove matches keys without regard to case.
    list.Remove(lower);

    // Four entries before the removal, three after. The third row's entry moves from index 3 to
    // index 2.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(removed, std::vector<std::u16string>{KeyOf(r2)});
    EXPECT_FALSE(removedUnlisted) << "reported while still in the list";
    EXPECT_EQ(list.Find(KeyOf(r2)), nullptr);
    int index = -1;
    EXPECT_EQ(list.FindIndex(KeyOf(r3), index), e3);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.ByIndex(2), e3);
    // Its choices were written before it went.
    EXPECT_NE(FileText().find(u"[" + KeyOf(r2) + u"]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=Default2\r\n"),
              std::u16string::npos);
}

TEST_F(IntfListTest, LookupsTakeTheFirstOfTwoEntriesWithOneKey) {
    // The list itself does not refuse a second entry for a key; lookups must still see the first.
    TInterfaceList& list = MakeList();
    const TMibIfRow2 row = fake::MakeRow(5);
    TInterfaceEntry* first = list.AddIntf(row);
    TInterfaceEntry* second = list.AddIntf(row);
    int index = -1;
    EXPECT_EQ(list.FindIndex(KeyOf(row), index), first);
    EXPECT_EQ(index, 1);
    // Remove takes out only the first matching entry. The second then moves into its place at
    // index 1.
    list.Remove(KeyOf(row));
    EXPECT_EQ(list.FindIndex(KeyOf(row), index), second);
    EXPECT_EQ(index, 1);
}

// Destroying the list reports the all-interfaces entry and the three rows gone, four in all.
// Unlike Remove, it writes no settings file.
TEST_F(IntfListTest, DestroyingTheListReportsEveryEntryGoneWithoutSaving) {
    TInterfaceList& list = MakeList();
    for (std::uint32_t n = 1; n <= 3; ++n) list.AddIntf(fake::MakeRow(n));
    EXPECT_EQ(added.size(), 4u);
    intfs.reset();
    EXPECT_EQ(removed.size(), 4u);
    EXPECT_FALSE(removedUnlisted);
    EXPECT_FALSE(disk.FileExists(kIntfsFile));
}

}  // namespace
}  // namespace pv::test

namespace pv::test {
namespace {

// Each GUID is turned into its key text and parsed back, and the result must equal the original.
// Data4[0] is set to n*7, cut to one byte, so that byte differs from what MakeRow gives.
TEST(GuidKeyTest, OnlyTheUpperCaseRegistryFormIsReadAsAGuid) {
    for (std::uint32_t n : {0u, 1u, 0xABu, 0xFFu}) {
        TGuid g = fake::MakeRow(n).InterfaceGuid;
        g.Data4[0] = static_cast<std::uint8_t>(n * 7);
        const auto back = GuidFromKey(GuidToString(g));
        ASSERT_TRUE(back.has_value()) << U8(GuidToString(g));
        EXPECT_EQ(*back, g) << U8(GuidToString(g));
    }
    const char16_t* rejected[] = {
        u"{PULSIVO-ALL}",
        u"",
        u"{a0000001-1234-5678-9ABC-DEF0123456AB}",   // lower case is another text
        u"A0000001-1234-5678-9ABC-DEF0123456AB",     // no braces
        u"{A0000001-1234-5678-9ABC-DEF0123456AB",    // no closing brace
        u"{A0000001-1234-5678-9ABC-DEF0123456AB}x",  // trailing text
        u"{A0000001+1234-5678-9ABC-DEF0123456AB}",   // wrong separator
        u"{A000000G-1234-5678-9ABC-DEF0123456AB}",   // not a digit
        u"{A0000001-1234-5678-9ABCD-EF0123456AB}",   // groups in the wrong place
    };
    // Only the exact braced upper-case form is accepted. Every variant in the list parses to no
    // value.
    for (const char16_t* key : rejected) EXPECT_FALSE(GuidFromKey(key).has_value()) << U8(key);
}

}  // namespace
}  // namespace pv::test
