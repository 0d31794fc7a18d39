// The per-interface settings in "PvoIntfs.ini": reading single values without creating anything,
// rewriting the whole file, and a folder that cannot be written.
#include "test_netintf.h"
#include "unit/quoted_values.h"

namespace pv::test {
namespace {

class IntfStoreTest : public NetIntfTest {
protected:
    // How many of the file service's calls since the log was cleared name the settings file and
    // begin with the operation's word.
    int Ops(std::u16string_view op) const {
        int n = 0;
        for (const std::u16string& entry : disk.log)
            n += entry.starts_with(op) && entry.find(kIntfsFile) != std::u16string::npos;
        return n;
    }
    // Calls that write: the file itself, a temporary file, a replace or move.
    int Writes() const {
        int n = 0;
        for (const std::u16string& entry : disk.log)
            n += !entry.starts_with(u"read ");
        return n;
    }
};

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
    TInterfaceList list(snapshot, nullptr);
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

// ---- the file kept in memory ----------------------------------------------------------------------

TEST_F(IntfStoreTest, TheFileIsReadOnceAndAgainOnlyAfterItChanged) {
    const TMibIfRow2 r1 = fake::MakeRow(1), r2 = fake::MakeRow(2), r3 = fake::MakeRow(3);
    const std::u16string k3 = KeyOf(r3);
    struct Case {
        const char* what;
        const char16_t* before;  // nullptr: no file
        const char16_t* after;   // nullptr: the file is deleted
        bool ownIcon;
        const char* iconSet;
    } cases[] = {
        {"an edit of the same size", u"OwnIcon=0\r\nIconSet=Mono\r\n", u"OwnIcon=1\r\nIconSet=Fire\r\n", true, "Fire"},
        {"a longer edit", u"OwnIcon=0\r\nIconSet=Mono\r\n", u"OwnIcon=1\r\nIconSet=Mono White\r\n", true, "Mono White"},
        {"a deleted file", u"OwnIcon=1\r\nIconSet=Mono\r\n", nullptr, false, "Default2"},
        {"a file made where there was none", nullptr, u"OwnIcon=1\r\nIconSet=New\r\n", true, "New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fileWith = [&](const char16_t* body) { return Utf16File(u"[" + k3 + u"]\r\n" + body); };
        if (c.before != nullptr) {
            disk.AddFile(kIntfsFile, fileWith(c.before));
        } else {
            disk.DeleteFile(kIntfsFile);
        }
        TInterfaceList& list = MakeList();
        disk.log.clear();
        // Interfaces that come while the file stays as it is read nothing.
        list.AddIntf(r1);
        list.AddIntf(r2);
        EXPECT_EQ(Ops(u"read "), 0);

        // Another program changes the file: the next interface takes the choices it holds now.
        if (c.after != nullptr) {
            disk.AddFile(kIntfsFile, fileWith(c.after));
        } else {
            disk.DeleteFile(kIntfsFile);
        }
        disk.log.clear();
        const TInterfaceEntry* e = list.AddIntf(r3);
        EXPECT_EQ(Ops(u"read "), 1);
        EXPECT_EQ(e->OwnIcon, c.ownIcon);
        EXPECT_EQ(U8(e->IconSet), c.iconSet);
        list.LoadIntf(All(), true);
        EXPECT_EQ(Ops(u"read "), 1) << "kept again";
    }
}

TEST_F(IntfStoreTest, ALeavingInterfaceRewritesTheFileOnlyWhenItsChoicesDiffer) {
    const TMibIfRow2 row = fake::MakeRow(7);
    const std::u16string key = KeyOf(row);
    std::u16string lowerKey = key;
    for (char16_t& c : lowerKey) c = fake::SimpleLower(c);
    const std::u16string other = u"; kept as typed\r\n[{OTHER}]\r\nx = 1\r\n\r\n";
    const std::u16string otherSaved = u"[{OTHER}]\r\nx=1\r\n\r\n";
    struct Case {
        const char* what;
        std::u16string file;  // empty: no file
        bool ownIcon, inetIcon;
        const char16_t* iconSet;
        std::u16string written;  // empty: the file is left as it was
    } cases[] = {
        {"the same choices", other + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono\r\n", true, false,
         u"Mono", u""},
        {"the same, names in other cases",
         other + u"[" + lowerKey + u"]\r\nownicon=1\r\nINETICON=0\r\niconset=Mono\r\n", true, false, u"Mono", u""},
        {"the same in the first of two sections",
         other + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono\r\n[" + lowerKey + u"]\r\nOwnIcon=0\r\n",
         true, false, u"Mono", u""},
        {"another icon choice", other + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono\r\n", false,
         false, u"Mono",
         otherSaved + u"[" + key + u"]\r\nOwnIcon=0\r\nInetIcon=0\r\nIconSet=Mono\r\n\r\n"},
        {"another icon set", other + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono\r\n", true, false,
         u"Fire", otherSaved + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Fire\r\n\r\n"},
        {"a choice missing", other + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\n", true, false, u"Default2",
         otherSaved + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Default2\r\n\r\n"},
        {"a quoted value", other + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=\"Mono\"\r\n", true, false,
         u"Mono", otherSaved + u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=0\r\nIconSet=Mono\r\n\r\n"},
        {"a value that is no number", other + u"[" + key + u"]\r\nOwnIcon=yes\r\nInetIcon=0\r\nIconSet=Mono\r\n",
         false, false, u"Mono", otherSaved + u"[" + key + u"]\r\nOwnIcon=0\r\nInetIcon=0\r\nIconSet=Mono\r\n\r\n"},
        {"no section", other, false, true, u"Default2",
         otherSaved + u"[" + key + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n\r\n"},
        {"no file", u"", false, true, u"Default2", u"[" + key + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        disk.DeleteFile(kIntfsFile);
        if (!c.file.empty()) disk.AddFile(kIntfsFile, Utf16File(c.file));
        const std::string before = disk.FileExists(kIntfsFile) ? disk.files.at(kIntfsFile) : std::string();
        TInterfaceList& list = MakeList();
        SetTable({row});
        list.Sample(false);
        TInterfaceEntry* e = list.Find(key);
        ASSERT_NE(e, nullptr);
        e->OwnIcon = c.ownIcon;
        e->InetIcon = c.inetIcon;
        e->IconSet = c.iconSet;
        disk.log.clear();
        SetTable({});
        list.Sample(false);
        EXPECT_EQ(list.Find(key), nullptr) << "gone either way";
        if (c.written.empty()) {
            EXPECT_EQ(Writes(), 0);
            EXPECT_EQ(disk.files.at(kIntfsFile), before);
        } else {
            EXPECT_EQ(Ops(u"replace "), 1);
            EXPECT_EQ(U8(FileText()), U8(c.written));
        }
        EXPECT_TRUE(ReportedErrors().empty());
    }
}

TEST_F(IntfStoreTest, ALeavingInterfaceWithNothingToWriteNeedsNoWritableFolder) {
    const TMibIfRow2 row = fake::MakeRow(1);
    disk.AddFile(kIntfsFile, Utf16File(u"[" + KeyOf(row) + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n"));
    TInterfaceList& list = MakeList();
    SetTable({row});
    list.Sample(false);
    disk.readOnlyDirs.insert(kDataDir);
    disk.readOnlyFiles.insert(kIntfsFile);
    SetTable({});
    list.Sample(false);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(ReportedErrors().empty());

    // With a choice changed the write is tried, fails, and the entry waits as before.
    SetTable({row});
    list.Sample(false);
    list.Find(KeyOf(row))->OwnIcon = true;
    SetTable({});
    list.Sample(false);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.RemovalPending(*list.Find(KeyOf(row))));
    EXPECT_EQ(ReportedErrors().size(), 1u);
}

TEST_F(IntfStoreTest, AFileThatChangedAndCannotBeReadIsNeitherTrustedNorOverwritten) {
    const TMibIfRow2 row = fake::MakeRow(1);
    const std::u16string key = KeyOf(row);
    disk.AddFile(kIntfsFile, Utf16File(u"[" + key + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n"));
    TInterfaceList& list = MakeList();
    TInterfaceEntry* e = list.AddIntf(row);
    // Another program rewrites the file and keeps it locked.
    const std::string locked = Utf16File(u"[" + key + u"]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=Locked\r\n");
    disk.AddFile(kIntfsFile, locked);
    disk.unreadable.insert(kIntfsFile);
    // The choices equal what the file held when last read, but that is no longer known.
    EXPECT_THROW(list.Remove(key), EFileError);
    ASSERT_EQ(list.Find(key), e);
    EXPECT_EQ(disk.files.at(kIntfsFile), locked);
    // Meanwhile an interface gets the defaults, as from any file that cannot be read.
    const TInterfaceEntry* second = list.AddIntf(fake::MakeRow(2));
    EXPECT_EQ(U8(second->IconSet), "Default2");

    // The lock goes, the file keeps its stamp: it is read now.
    disk.unreadable.clear();
    list.LoadIntf(*e, false);
    EXPECT_TRUE(e->OwnIcon);
    EXPECT_EQ(U8(e->IconSet), "Locked");
    disk.log.clear();
    list.Remove(key);
    EXPECT_EQ(list.Find(key), nullptr);
    EXPECT_EQ(Writes(), 0) << "the file holds its choices";
}

// Between reads, most sections (those that hold what every interface starts with) are kept as
// their GUIDs alone; what an interface reads and whether its leaving writes must stay exactly what
// the file says, whatever the form of its sections.
TEST_F(IntfStoreTest, TheKeptCopyAnswersAsTheFileDoes) {
    std::vector<TMibIfRow2> rows;
    for (std::uint32_t n = 1; n <= 12; ++n) rows.push_back(fake::MakeRow(n));
    const auto name = [&](int n) { return u"[" + KeyOf(rows[n - 1]) + u"]\r\n"; };
    std::u16string lower = KeyOf(rows[1]);
    for (char16_t& c : lower) c = fake::SimpleLower(c);
    const std::u16string starting = u"OwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n";
    const std::u16string text =
        u"[{PULSIVO-ALL}]\r\nOwnIcon=0\r\nIconSet=Mono\r\n" +
        name(1) + starting +                                            // as the program writes it
        u"[" + lower + u"]\r\nownicon=0\r\nINETICON=1\r\niconset=Default2\r\n" +  // names in other cases
        name(3) + starting + u"note\r\nExtra=5\r\n" +                  // more lines than the three
        name(4) + starting + name(4) + u"OwnIcon=1\r\n" +               // the first of two serves
        name(5) + u"OwnIcon=1\r\n" + name(5) + starting +               // likewise
        name(6) + u"OwnIcon='0'\r\nInetIcon=1\r\nIconSet=Default2\r\n" +  // reads the same, holds another text
        name(7) + u"InetIcon=1\r\nIconSet=Default2\r\n" +             // a choice missing
        name(8) + u"OwnIcon=0\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=Default2\r\n" +  // the first key serves
        name(9) + u"OwnIcon=0\r\nInetIcon=0\r\nIconSet=Default2\r\n" +  // not the starting choices
        u"[" + KeyOf(rows[9]).substr(1, 36) + u"]\r\n" + u"OwnIcon=1\r\n" +  // no braces: another name
        name(11) + u"OwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2 \r\n";  // a blank is trimmed
    // rows[11]: no section at all.
    disk.AddFile(kIntfsFile, Utf16File(text));
    TIniDocument file;
    file.LoadFromText(text);

    TInterfaceList& list = MakeList();
    for (const TMibIfRow2& row : rows) {
        const std::u16string key = KeyOf(row);
        SCOPED_TRACE(U8(key));
        TInterfaceEntry expected;
        expected.Key = key;
        TInterfaceList::LoadFrom(file, expected, false);
        TInterfaceEntry* e = list.AddIntf(row);
        EXPECT_EQ(e->OwnIcon, expected.OwnIcon);
        EXPECT_EQ(e->InetIcon, expected.InetIcon);
        EXPECT_EQ(U8(e->IconSet), U8(expected.IconSet));
        // Leaving with the choices as read, and then with one changed: a write exactly when the
        // file does not hold them already.
        for (const bool change : {false, true}) {
            TInterfaceEntry leaving = *e;
            if (change) leaving.InetIcon = !leaving.InetIcon;
            const bool holds = file.Holds(key, kIniOwnIcon, BoolToStr(leaving.OwnIcon)) &&
                               file.Holds(key, kIniInetIcon, BoolToStr(leaving.InetIcon)) &&
                               file.Holds(key, kIniIconSet, leaving.IconSet);
            e->InetIcon = leaving.InetIcon;
            const std::string before = disk.files.at(kIntfsFile);
            disk.log.clear();
            list.Remove(key);
            EXPECT_EQ(Writes() == 0, holds) << (change ? "changed" : "as read");
            // Put back for the next round: the file as it was, the entry again.
            disk.AddFile(kIntfsFile, before);
            e = list.AddIntf(row);
            e->InetIcon = expected.InetIcon;
        }
    }
    list.LoadIntf(All(), true);
    EXPECT_FALSE(All().OwnIcon);
    EXPECT_EQ(U8(All().IconSet), "Mono");
    EXPECT_TRUE(ReportedErrors().empty());
}

// An interface seen for the first time leaves a section of its own. On a file in the form the
// program writes, that section is written after the file's bytes, and the copy kept in memory
// follows without reading the file again; the bytes are those a rewrite would give. Any other
// form is rewritten whole, as always.
TEST_F(IntfStoreTest, ANewInterfaceLeavingAddsItsSectionAsARewriteWould) {
    const std::u16string canonical =
        u"[{PULSIVO-ALL}]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=Mono\r\n\r\n[" + KeyOf(fake::MakeRow(1)) +
        u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n\r\n";
    struct Case {
        const char* what;
        std::string file;  // empty: none
        bool appended;
    } cases[] = {
        {"no file", "", true},
        {"a file as the program writes it", Utf16File(canonical), true},
        {"a comment in it", Utf16File(u"; mine\r\n" + canonical), false},
        {"no empty line at its end", Utf16File(canonical.substr(0, canonical.size() - 2)), false},
        {"in UTF-8", "[{PULSIVO-ALL}]\r\nOwnIcon=1\r\n", false},
        {"empty", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        disk.DeleteFile(kIntfsFile);
        if (!c.file.empty() || std::string_view(c.what) == "empty") disk.AddFile(kIntfsFile, c.file);
        TInterfaceList& list = MakeList();
        // One plain, one with an icon choice, one whose only choice is its icon set (a name in
        // quotes, which its section holds in one more pair).
        const TMibIfRow2 first = fake::MakeRow(20), second = fake::MakeRow(21), third = fake::MakeRow(22);
        std::string expected = disk.FileExists(kIntfsFile) ? disk.files.at(kIntfsFile) : std::string();
        for (const TMibIfRow2& row : {first, second, third}) {
            TInterfaceEntry* e = list.AddIntf(row);
            e->OwnIcon = row.InterfaceGuid == second.InterfaceGuid;
            if (row.InterfaceGuid == third.InterfaceGuid) e->IconSet = u"'Retro'";
            TIniDocument rewrite;
            rewrite.LoadFromBytes(expected);
            rewrite.WriteString(e->Key, kIniOwnIcon, BoolToStr(e->OwnIcon));
            rewrite.WriteString(e->Key, kIniInetIcon, BoolToStr(e->InetIcon));
            rewrite.WriteString(e->Key, kIniIconSet, e->IconSet);
            expected = rewrite.SaveToBytes();
            disk.log.clear();
            list.Remove(e->Key);
            EXPECT_EQ(disk.files.at(kIntfsFile), expected);
            EXPECT_LE(Ops(u"read "), 1) << "read for its bytes, or to be rewritten";
            // The kept copy follows an append; a rewrite is read again. A rewritten file has the
            // program's form, so the later sections are appended whatever the first found.
            disk.log.clear();
            list.LoadIntf(All(), true);
            const bool appended = c.appended || row.InterfaceGuid != first.InterfaceGuid;
            EXPECT_EQ(Ops(u"read "), appended ? 0 : 1);
        }
        disk.log.clear();
        const TInterfaceEntry* back = list.AddIntf(second);
        EXPECT_EQ(Ops(u"read "), 0);
        EXPECT_TRUE(back->OwnIcon);
        EXPECT_FALSE(list.AddIntf(first)->OwnIcon);
        const TInterfaceEntry* ownSet = list.AddIntf(third);
        EXPECT_EQ(U8(ownSet->IconSet), "'Retro'");
        EXPECT_FALSE(ownSet->OwnIcon);
        EXPECT_EQ(Ops(u"read "), 0);
        // Leaving unchanged, they write nothing.
        disk.log.clear();
        list.Remove(KeyOf(first));
        list.Remove(KeyOf(second));
        list.Remove(KeyOf(third));
        EXPECT_EQ(Writes(), 0);
        // An edit by another program after the append is seen.
        disk.AddFile(kIntfsFile, Utf16File(u"[" + KeyOf(first) + u"]\r\nOwnIcon=1\r\n"));
        EXPECT_TRUE(list.AddIntf(first)->OwnIcon);
        EXPECT_TRUE(ReportedErrors().empty());
    }
}

// An icon set's name is the name of a folder, which may hold quotes and blanks: it reads back as
// it was stored, whether its section was added after the file's bytes or the file rewritten, from
// the copy kept in memory and from the disk.
TEST_F(IntfStoreTest, AnIconSetNameReadsBackAsItWasStored) {
    const TMibIfRow2 appended = fake::MakeRow(1), rewritten = fake::MakeRow(2);
    for (const std::u16string_view value : kValuesThatMustRoundTrip) {
        SCOPED_TRACE(U8(value));
        disk.DeleteFile(kIntfsFile);
        TInterfaceList& list = MakeList();
        // Leaving with the set as its only choice: a section of its own at the end of the file.
        list.AddIntf(appended)->IconSet = value;
        disk.log.clear();
        list.Remove(KeyOf(appended));
        EXPECT_EQ(Ops(u"replace "), 1);
        EXPECT_EQ(U8(list.AddIntf(appended)->IconSet), U8(value)) << "the kept copy, in the same run";
        // The whole file written at shutdown.
        All().IconSet = value;
        list.AddIntf(rewritten)->IconSet = value;
        list.SaveAll();

        TInterfaceList& again = MakeList();
        EXPECT_EQ(U8(All().IconSet), U8(value));
        for (const TMibIfRow2& row : {appended, rewritten}) {
            TInterfaceEntry* e = again.AddIntf(row);
            EXPECT_EQ(U8(e->IconSet), U8(value));
            // Unchanged, it leaves without a write.
            disk.log.clear();
            again.Remove(e->Key);
            EXPECT_EQ(Writes(), 0);
        }
        EXPECT_TRUE(ReportedErrors().empty());
    }
}

// The stamp of a file can stay the same through another program's write (a coarse clock, a tool
// that sets the time back): before the bytes are added to, they are checked against the kept copy.
TEST_F(IntfStoreTest, AnEditThatKeptTheStampIsNotOverlookedWhenASectionIsAdded) {
    const TMibIfRow2 known = fake::MakeRow(1), leaving = fake::MakeRow(2);
    const auto file = [&](const char16_t* set) {
        return Utf16File(u"[" + KeyOf(known) + u"]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=" + set + u"\r\n\r\n");
    };
    disk.AddFile(kIntfsFile, file(u"Mono"));
    TInterfaceList& list = MakeList();
    list.AddIntf(leaving);
    // Same size, same stamp, other bytes.
    const std::uint64_t stamp = disk.writeTimes.at(kIntfsFile);
    disk.AddFile(kIntfsFile, file(u"Fire"));
    disk.writeTimes[kIntfsFile] = stamp;
    list.Remove(KeyOf(leaving));
    EXPECT_EQ(U8(FileText()), U8(u"[" + KeyOf(known) + u"]\r\nOwnIcon=1\r\nInetIcon=1\r\nIconSet=Fire\r\n\r\n[" +
                                KeyOf(leaving) + u"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default2\r\n\r\n"));
    EXPECT_EQ(U8(list.AddIntf(known)->IconSet), "Fire") << "the kept copy holds the edit";
}

}  // namespace
}  // namespace pv::test
