// The per-interface settings in "PvoIntfs.ini": reading single values without creating anything,
// rewriting the whole file, and a folder that cannot be written.
#include "test_netintf.h"

namespace pv::test {
namespace {

class IntfStoreTest : public NetIntfTest {};

TEST_F(IntfStoreTest, WithoutAFileTheDefaultsApplyAndNothingIsCreated) {
    TInterfaceList& list = MakeList();
    TInterfaceEntry* e = list.AddIntf(fake::MakeRow(1));
    EXPECT_TRUE(All().OwnIcon);
    EXPECT_TRUE(All().InetIcon);
    EXPECT_EQ(U8(All().IconSet), "Default1");
    EXPECT_FALSE(e->OwnIcon);
    EXPECT_TRUE(e->InetIcon);
    EXPECT_EQ(U8(e->IconSet), "Default2");
    SetTable({fake::MakeRow(1), fake::MakeRow(2)});
    list.Sample(false);
    list.LoadIntf(*e, false);
    EXPECT_TRUE(disk.files.empty());
    for (const std::u16string& op : disk.log) EXPECT_FALSE(op.starts_with(u"write")) << U8(op);
}

TEST_F(IntfStoreTest, StoredValuesAreReadByTheRulesOfIntegers) {
    const std::u16string key = KeyOf(fake::MakeRow(1));
    struct Case {
        const char16_t* section;  // the section's name as the file spells it
        const char16_t* body;
        bool isAll;
        bool ownIcon, inetIcon;
        const char* iconSet;
    } cases[] = {
        {u"{PULSIVO-ALL}", u"OwnIcon=0\r\nInetIcon=0\r\nIconSet=Mono\r\n", true, false, false, "Mono"},
        {u"{pulsivo-all}", u"OwnIcon=0\r\nIconSet=Lower\r\n", true, false, true, "Lower"},
        {u"{PULSIVO-ALL}", u"OwnIcon=yes\r\nInetIcon=no\r\n", true, true, true, "Default1"},
        {u"{PULSIVO-ALL}", u"OwnIcon=0x0\r\nInetIcon=\r\n", true, false, true, "Default1"},
        {u"@", u"OwnIcon=yes\r\nInetIcon=0x1\r\nIconSet=\r\n", false, false, true, ""},
        {u"@", u"OwnIcon=0x1\r\nInetIcon=0\r\nIconSet=Not There\r\n", false, true, false, "Not There"},
        {u"@", u"ownicon = -1 \r\nICONSET= Spaced \r\n", false, true, true, "Spaced"},
        {u"@", u"OwnIcon=2\r\nOwnIcon=0\r\n", false, true, true, "Default2"},  // the first value serves
        {u"Other", u"OwnIcon=1\r\n", false, false, true, "Default2"},
    };
    for (const Case& c : cases) {
        const std::u16string section = std::u16string(c.section) == u"@" ? key : c.section;
        disk.AddFile(kIntfsFile, Utf16File(u"; comment\r\n[" + section + u"]\r\n" + c.body));
        TInterfaceList& list = MakeList();
        const TInterfaceEntry* e = c.isAll ? &All() : list.AddIntf(fake::MakeRow(1));
        const std::string what = U8(section) + " / " + U8(c.body);
        EXPECT_EQ(e->OwnIcon, c.ownIcon) << what;
        EXPECT_EQ(e->InetIcon, c.inetIcon) << what;
        EXPECT_EQ(U8(e->IconSet), c.iconSet) << what;
    }
}

TEST_F(IntfStoreTest, ANewInterfaceDuringAPassTakesItsStoredChoices) {
    const TMibIfRow2 row = fake::MakeRow(4);
    disk.AddFile(kIntfsFile, Utf16File(u"[" + KeyOf(row) + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono White\r\n"));
    TInterfaceList& list = MakeList();
    SetTable({fake::MakeRow(3), row});
    list.Sample(false);
    const TInterfaceEntry* stored = list.Find(KeyOf(row));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->OwnIcon);
    EXPECT_FALSE(stored->InetIcon);
    EXPECT_EQ(U8(stored->IconSet), "Mono White");
    const TInterfaceEntry* plain = list.Find(KeyOf(fake::MakeRow(3)));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->OwnIcon);
    EXPECT_EQ(U8(plain->IconSet), "Default2");
}

TEST_F(IntfStoreTest, SaveRewritesTheWholeFileDroppingCommentsAndKeepingOtherSections) {
    const TMibIfRow2 row = fake::MakeRow(1);
    disk.AddFile(kIntfsFile, Utf16File(u"stray=1\r\n"
                                       u"[{OLD-ONE}]\r\n; a comment\r\nOwnIcon = 1\r\nExtra=kept\r\n\r\n"
                                       u"[{pulsivo-all}]\r\nOwnIcon=0\r\n"));
    TInterfaceList& list = MakeList();
    TInterfaceEntry* e = list.AddIntf(row);
    e->OwnIcon = true;
    e->InetIcon = false;
    e->IconSet = u"Mono Black";
    list.SaveIntf(*e);
    EXPECT_EQ(U8(FileText()), U8(u"[{OLD-ONE}]\r\nOwnIcon=1\r\nExtra=kept\r\n\r\n"
                                  u"[{pulsivo-all}]\r\nOwnIcon=0\r\n\r\n"
                                  u"[" + KeyOf(row) + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono Black\r\n\r\n"));

    // SaveAll writes every entry once, the all-interfaces entry first, into the existing sections.
    All().OwnIcon = true;
    disk.log.clear();
    list.SaveAll();
    EXPECT_EQ(U8(FileText()), U8(u"[{OLD-ONE}]\r\nOwnIcon=1\r\nExtra=kept\r\n\r\n"
                                  u"[{pulsivo-all}]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=Default1\r\n\r\n"
                                  u"[" + KeyOf(row) + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono Black\r\n\r\n"));
    int reads = 0, replaces = 0;
    for (const std::u16string& op : disk.log) {
        reads += op == u"read " + std::u16string(kIntfsFile);
        replaces += op.starts_with(u"replace " + std::u16string(kIntfsFile));
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(replaces, 1);  // written through a temporary file, once
}

TEST_F(IntfStoreTest, SaveAllOfAnEmptyListWritesNothing) {
    TInterfaceList list;
    list.SaveAll();
    EXPECT_TRUE(disk.log.empty());
}

TEST_F(IntfStoreTest, AFolderThatCannotBeWrittenRaisesAndLosesNothing) {
    const std::string before = Utf16File(u"[{OTHER}]\r\nOwnIcon=1\r\n");
    disk.AddFile(kIntfsFile, before);
    TInterfaceList& list = MakeList();
    TInterfaceEntry* e = list.AddIntf(fake::MakeRow(1));
    e->OwnIcon = true;
    disk.readOnlyDirs.insert(kDataDir);
    disk.readOnlyFiles.insert(kIntfsFile);
    EXPECT_THROW(list.SaveIntf(*e), EFileError);
    EXPECT_THROW(list.SaveAll(), EFileError);
    EXPECT_THROW(list.Remove(e->Key), EFileError);
    EXPECT_EQ(disk.files.at(kIntfsFile), before);
    EXPECT_EQ(list.Find(e->Key), e);  // not removed, its choice still in memory
    EXPECT_TRUE(e->OwnIcon);
    EXPECT_EQ(disk.files.size(), 1u);  // no temporary file left behind
}

TEST_F(IntfStoreTest, AFileThatExistsButCannotBeReadIsNotOverwritten) {
    const std::string before = Utf16File(u"[{OTHER}]\r\nOwnIcon=1\r\n");
    disk.AddFile(kIntfsFile, before);
    disk.unreadable.insert(kIntfsFile);
    TInterfaceList& list = MakeList();  // reading gives the defaults
    EXPECT_TRUE(All().OwnIcon);
    EXPECT_THROW(list.SaveAll(), EFileError);
    EXPECT_EQ(disk.files.at(kIntfsFile), before);
}

TEST_F(IntfStoreTest, AfterShutdownTheFileHoldsEveryEntryAndEarlierOnes) {
    disk.AddFile(kIntfsFile, Utf16File(u"[{SEEN-BEFORE}]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=X\r\n"));
    TInterfaceList& list = MakeList();
    SetTable({fake::MakeRow(1), fake::MakeRow(2)});
    list.Sample(false);
    list.SaveAll();
    intfs.reset();
    const std::u16string text = FileText();
    for (const std::u16string& key : {std::u16string(u"{SEEN-BEFORE}"), std::u16string(kAllIntfsKey),
                                      KeyOf(fake::MakeRow(1)), KeyOf(fake::MakeRow(2))})
        EXPECT_NE(text.find(u"[" + key + u"]\r\n"), std::u16string::npos) << U8(key);
}

}  // namespace
}  // namespace pv::test
