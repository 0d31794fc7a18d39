// Discovery and sampling: which rows are monitored, how entries come and go with the table, how a
// counter's change becomes activity, the all-interfaces aggregate, the pace of the connectivity
// lookups, the busy flag, and a removal whose save fails.
#include "test_netintf.h"

namespace pv::test {
namespace {

// Values the filter cases write into a row's Type and MediaConnectState. The loopback type and the
// unknown media state used elsewhere are named constants of their own.
constexpr std::uint32_t kIfTypeEthernet = 6;
constexpr std::uint32_t kMediaConnected = 1;
constexpr std::uint32_t kMediaDisconnected = 2;

// Tests hold rows by a small number: Row(n) builds the row, Guid(n) gives its interface GUID, and
// E(row) finds the list entry for that row's key.
class SampleTest : public NetIntfTest {
protected:
    // The registry's list of interfaces bound to TCP/IP.
    void BindToTcpip(const std::vector<TMibIfRow2>& rows) {
        // Appends rather than replaces, so calling this twice adds to the names already bound.
        // Each name is KeyOf(row), the same string that entries are found by, so the binding check
        // compares like with like.
        std::vector<std::u16string>& names = registry.keys[kTcpipInterfacesKey];
        for (const TMibIfRow2& r : rows) names.push_back(KeyOf(r));
    }
    // Both counters default to 0. Tests pass different in/out values on later passes so that a
    // counter moves between samples.
    static TMibIfRow2 Row(std::uint32_t n, std::uint64_t in = 0, std::uint64_t out = 0) { return CountedRow(n, in, out); }
    // The GUID of fake::MakeRow(n). The first test depends on Guid(9) naming the same interface as
    // Row(9): there a connection listed for Guid(9) makes Row(9)'s entry Internet.
    static TGuid Guid(std::uint32_t n) { return fake::MakeRow(n).InterfaceGuid; }
    // A missing entry records a failure that names the key, and the test carries on. The entry is
    // looked up in intfs, the list the fixture's MakeList created.
    TInterfaceEntry& E(const TMibIfRow2& row) const {
        TInterfaceEntry* e = intfs->Find(KeyOf(row));
        EXPECT_NE(e, nullptr) << U8(KeyOf(row));
        return *e;
    }
};

// ---- discovery --------------------------------------------------------------------------------------

TEST_F(SampleTest, FirstPassAppendsOneQuietEntryPerAcceptedRowInTableOrder) {
    // The map must exist before MakeList for any internet lookup to happen.
    // WithoutTheConnectivityObjectNoInterfaceIsOnTheInternet shows that without it every entry
    // stays off the internet.
    connectivity = std::make_unique<TConnectivityMap>();
    TInterfaceList& list = MakeList();
    // Only interface 9 has a connection. Rows 3 and 1 therefore stay off the internet, and the
    // aggregate is on the internet through row 9 alone.
    nlm.connections = {{Guid(9), kNlmConnectivityIpv4Internet}};
    TMibIfRow2 loopback = Row(5);
    loopback.Type = kIfTypeSoftwareLoopback;
    TMibIfRow2 unknownMedia = Row(6);
    unknownMedia.MediaConnectState = kMediaConnectStateUnknown;
    // Five rows go in and two are rejected: the loopback and the one with unknown media. The three
    // accepted rows keep table order 9, 3, 1, after the all-interfaces entry, which always comes
    // first.
    SetTable({Row(9, 100, 200), loopback, Row(3, 7, 8), unknownMedia, Row(1, 1, 1)});
    list.Sample(true);

    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(Row(9)), KeyOf(Row(3)), KeyOf(Row(1))}));
    int i = 0;
    TInterfaceEntry* e = nullptr;
    // On the first pass no entry has an earlier sample to compare with. So none is Received or
    // Sent, even row 9 with counters 100/200, and none is Present.
    while (list.Next(i, e)) {
        EXPECT_FALSE(e->Received) << U8(e->Key);
        EXPECT_FALSE(e->Sent) << U8(e->Key);
        EXPECT_FALSE(e->Present) << U8(e->Key);
    }
    EXPECT_TRUE(E(Row(9)).Internet);
    EXPECT_FALSE(E(Row(3)).Internet);
    EXPECT_TRUE(All().Internet);
    // LinkSpeed is copied from the accepted row; Row(9)'s value is whatever the fake row carries.
    EXPECT_EQ(E(Row(9)).LinkSpeed, 1000000000u);
    // changes counts OnChange calls. Three entries added in one pass still give only one call.
    EXPECT_EQ(changes, 1);

    list.Sample(true);  // nothing came or went
    EXPECT_EQ(changes, 1);
}

// The fixture's registry has no TCP/IP key, so Skip decides by the row alone. A row needs the
// hardware flag; the filter flag or the loopback type rejects it, and so does unknown media. A
// disconnected cable is still monitored.
TEST_F(SampleTest, RowFilterWithoutTheRegistryGoesByHardwareAndFilterFlags) {
    // The registry key cannot be opened: the flags of the row decide.
    struct Case {
        const char* what;
        std::uint32_t type;
        std::uint8_t flags;
        std::uint32_t media;
        bool monitored;
    } cases[] = {
        {"hardware adapter", kIfTypeEthernet, kIfFlagHardwareInterface, kMediaConnected, true},
        {"hardware adapter, cable out", kIfTypeEthernet, kIfFlagHardwareInterface, kMediaDisconnected, true},
        {"hardware adapter, media unknown", kIfTypeEthernet, kIfFlagHardwareInterface, kMediaConnectStateUnknown, false},
        {"virtual adapter", kIfTypeEthernet, 0, kMediaConnected, false},
        {"filter driver", kIfTypeEthernet, kIfFlagHardwareInterface | kIfFlagFilterInterface, kMediaConnected, false},
        {"loopback", kIfTypeSoftwareLoopback, kIfFlagHardwareInterface, kMediaConnected, false},
    };
    TInterfaceList& list = MakeList();
    for (const Case& c : cases) {
        TMibIfRow2 r = fake::MakeRow(1);
        r.Type = c.type;
        r.InterfaceAndOperStatusFlags = c.flags;
        r.MediaConnectState = c.media;
        // Skip returns true for a row that is not monitored, hence the negation of monitored.
        EXPECT_EQ(list.Skip(r), !c.monitored) << c.what;
    }
    // Calling Skip on its own never fills the bound names; they come only from a registry read
    // during a pass.
    EXPECT_TRUE(list.TcpipKeys().empty());
}

// Once the registry lists names, binding replaces the hardware and filter flags. The unbound
// hardware row is dropped and the bound virtual filter row kept. Loopback and unknown media are
// still rejected even when bound.
TEST_F(SampleTest, RowFilterWithTheRegistryGoesByBindingAlone) {
    TMibIfRow2 hardwareUnbound = Row(1);
    TMibIfRow2 virtualBound = Row(2);
    virtualBound.InterfaceAndOperStatusFlags = kIfFlagFilterInterface;  // not hardware, a filter
    TMibIfRow2 loopbackBound = Row(3);
    loopbackBound.Type = kIfTypeSoftwareLoopback;
    TMibIfRow2 boundUnknownMedia = Row(4);
    boundUnknownMedia.MediaConnectState = kMediaConnectStateUnknown;
    // Names as the registry may spell them: lower case must match too.
    std::vector<std::u16string>& names = registry.keys[kTcpipInterfacesKey];
    for (const TMibIfRow2& r : {virtualBound, loopbackBound, boundUnknownMedia}) {
        std::u16string name = KeyOf(r);
        for (char16_t& c : name) c = fake::SimpleLower(c);
        names.push_back(name);
    }
    TInterfaceList& list = MakeList();
    SetTable({hardwareUnbound, virtualBound, loopbackBound, boundUnknownMedia});
    list.Sample(false);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(virtualBound)}));
    // TcpipKeys holds all three names read, accepted or not. The lookup with the original-case key
    // finds the lower-cased name, so membership does not depend on case.
    EXPECT_EQ(list.TcpipKeys().size(), 3u);
    EXPECT_EQ(list.TcpipKeys().count(KeyOf(virtualBound)), 1u);
}

// registry.reads counts reads of the binding key. A read happens only on a pass where TableChanged
// reports a different key set.
TEST_F(SampleTest, TheRegistryIsReadOnlyWhenTheTablesKeysChange) {
    BindToTcpip({Row(1), Row(2)});
    TInterfaceList& list = MakeList();
    list.Sample(false);  // an empty table is no change
    EXPECT_EQ(registry.reads, 0);
    SetTable({Row(1)});
    list.Sample(false);
    EXPECT_EQ(registry.reads, 1);
    SetTable({Row(1, 50, 60)});  // other counters, same key
    list.Sample(false);
    EXPECT_EQ(registry.reads, 1);
    SetTable({Row(1), Row(2)});
    list.Sample(false);
    EXPECT_EQ(registry.reads, 2);
    // Two interfaces plus the all-interfaces entry give 3.
    EXPECT_EQ(list.Count(), 3);

    // The key goes away: the names read before stay in force.
    registry.keys.clear();
    SetTable({Row(2)});
    list.Sample(false);
    // The key set changed, so a read is tried (reads goes to 3) but finds no key. The two names
    // from before stay, and Row(1) leaves because the table no longer holds it.
    EXPECT_EQ(registry.reads, 3);
    EXPECT_EQ(list.TcpipKeys().size(), 2u);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(Row(2))}));
}

// failAfter = 1 lets the fake registry give one name and then fail. The list keeps that one name,
// so Row(2) and Row(3), bound but never read, are rejected by the binding rule.
TEST_F(SampleTest, AReadThatFailsHalfwayKeepsTheNamesReadBeforeIt) {
    BindToTcpip({Row(1), Row(2), Row(3)});
    registry.failAfter = 1;
    TInterfaceList& list = MakeList();
    SetTable({Row(1), Row(2), Row(3)});
    list.Sample(false);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(Row(1))}));
}

// Builds a list without the fixture's MakeList. The steps show the rule. An empty first table is
// no change. {1,2} then {2,1} is no change, because keys are compared as a sorted set. A table
// repeating a key reports a change on every pass ({1,1} twice gives true twice). Yet {1} after
// {1,1} is no change, since the stored set was already {1}.
TEST_F(SampleTest, TableChangedComparesKeySetsAndSeesRepeatedKeysEveryTime) {
    TInterfaceList list(snapshot, nullptr);
    struct Step {
        std::vector<std::uint32_t> rows;
        bool changed;
    } steps[] = {
        {{}, false},     {{1, 2}, true}, {{2, 1}, false}, {{1}, true},   {{1}, false},
        {{1, 1}, true},  {{1, 1}, true}, {{1}, false},    {{1, 3}, true}, {{}, true},
    };
    int n = 0;
    for (const Step& s : steps) {
        TInterfaceTable t;
        for (std::uint32_t r : s.rows) t.Table.push_back(Row(r));
        // NumEntries is kept equal to the vector's size.
        t.NumEntries = static_cast<std::uint32_t>(t.Table.size());
        EXPECT_EQ(list.TableChanged(t), s.changed) << "step " << n;
        std::vector<std::u16string> expected;
        for (std::uint32_t r : s.rows) expected.push_back(KeyOf(Row(r)));
        // TableKeys is expected sorted and without repeats, whatever the order of the table and
        // its duplicates.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(list.TableKeys(), expected) << "step " << n;
        ++n;
    }
}

// Media becoming unknown makes the row rejected, so its entry is removed just as if the row had
// vanished. That is a second OnChange, one key in removed, and its section saved.
TEST_F(SampleTest, AnInterfaceWhoseMediaBecomesUnknownIsRemovedSavedAndReported) {
    TInterfaceList& list = MakeList();
    SetTable({Row(1), Row(2), Row(3)});
    list.Sample(false);
    ASSERT_EQ(changes, 1);
    // A non-default choice, so the removal has something to store. The check at the end looks for
    // exactly this section.
    E(Row(2)).OwnIcon = true;
    TMibIfRow2 gone = Row(2);
    gone.MediaConnectState = kMediaConnectStateUnknown;
    SetTable({Row(1), gone, Row(3)});
    list.Sample(false);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(Row(1)), KeyOf(Row(3))}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(removed, std::vector<std::u16string>{KeyOf(Row(2))});
    EXPECT_NE(FileText().find(u"[" + KeyOf(Row(2)) + u"]\r\nOwnIcon=1\r\n"), std::u16string::npos);
}

// Going, the entry's choices are saved to the file; coming back, they are loaded again. The entry
// is appended after Row(2) rather than put back in its old place. changes counts add, remove and
// add: 3.
TEST_F(SampleTest, AReturningInterfaceComesBackAtTheEndWithItsChoices) {
    TInterfaceList& list = MakeList();
    SetTable({Row(1), Row(2)});
    list.Sample(false);
    E(Row(1)).OwnIcon = true;
    E(Row(1)).IconSet = u"Mono Black";
    SetTable({Row(2)});
    list.Sample(false);
    EXPECT_EQ(list.Find(KeyOf(Row(1))), nullptr);
    SetTable({Row(1), Row(2)});
    list.Sample(false);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(Row(2)), KeyOf(Row(1))}));
    EXPECT_TRUE(E(Row(1)).OwnIcon);
    EXPECT_EQ(U8(E(Row(1)).IconSet), "Mono Black");
    EXPECT_EQ(changes, 3);
}

// Three entries leave in one pass and make a single OnChange call. removed lists each key once, in
// no set order, so both sides are sorted before comparing.
TEST_F(SampleTest, SeveralVanishedInterfacesAreAllRemovedInOnePassWithOneChangeCall) {
    TInterfaceList& list = MakeList();
    SetTable({Row(1), Row(2), Row(3), Row(4)});
    list.Sample(false);
    SetTable({Row(3)});
    list.Sample(false);
    EXPECT_EQ(Keys(), (std::vector<std::u16string>{kAllIntfsKey, KeyOf(Row(3))}));
    EXPECT_EQ(changes, 2);
    std::sort(removed.begin(), removed.end());
    std::vector<std::u16string> gone{KeyOf(Row(1)), KeyOf(Row(2)), KeyOf(Row(4))};
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(removed, gone) << "each vanished entry reported gone once";
}

// ---- counters and activity --------------------------------------------------------------------------

TEST_F(SampleTest, CounterChoiceFallsBackToTheTotalsOnlyWithoutAnyKindSpecificCounter) {
    // Received and sent follow the same rule, each on its own counters.
    struct Case {
        // unicastBased is what ReadCounters should report for the direction. With any unicast
        // count it takes that count: 4000 for 5000/4000/0/0, and 4000 again for 5000/4000/300/20.
        // With only multicast or broadcast counts it is 0. With all three kind counters zero it
        // falls back to the total: 5000.
        std::uint64_t total, ucast, mcast, bcast;
        std::uint64_t unicastBased;
    } cases[] = {
        {5000, 0, 0, 0, 5000}, {5000, 4000, 0, 0, 4000}, {5000, 0, 300, 0, 0},
        {5000, 0, 0, 20, 0},   {0, 0, 0, 0, 0},         {5000, 4000, 300, 20, 4000},
    };
    for (const Case& c : cases) {
        for (bool sent : {false, true}) {
            TMibIfRow2 r = fake::MakeRow(1);
            // The other direction holds counters that must not leak into this one.
            r.InOctets = r.OutOctets = 777;
            r.InUcastOctets = r.OutUcastOctets = 555;
            (sent ? r.OutOctets : r.InOctets) = c.total;
            (sent ? r.OutUcastOctets : r.InUcastOctets) = c.ucast;
            (sent ? r.OutMulticastOctets : r.InMulticastOctets) = c.mcast;
            (sent ? r.OutBroadcastOctets : r.InBroadcastOctets) = c.bcast;
            // ReadCounters adds each direction's unicast-based value to the running sums it is
            // given. For example, a received 4000 turns recvSum 10 into 4010.
            std::uint64_t recvSum = 10, sentSum = 20;
            const TIntfCounters got = TInterfaceList::ReadCounters(r, recvSum, sentSum);
            const std::string what = std::to_string(c.total) + "/" + std::to_string(c.ucast) + "/" +
                                     std::to_string(c.mcast) + "/" + std::to_string(c.bcast) + (sent ? " sent" : " received");
            EXPECT_EQ(sent ? got.SentUnicast : got.RecvUnicast, c.unicastBased) << what;
            EXPECT_EQ(sent ? got.SentTotal : got.RecvTotal, c.total) << what;
            EXPECT_EQ(sent ? got.RecvUnicast : got.SentUnicast, 555u) << what;
            EXPECT_EQ(sent ? got.RecvTotal : got.SentTotal, 777u) << what;
            EXPECT_EQ(sent ? sentSum : recvSum, (sent ? 20u : 10u) + c.unicastBased) << what;
            EXPECT_EQ(sent ? recvSum : sentSum, (sent ? 10u : 20u) + 555u) << what;
        }
    }
}

// The same multicast or broadcast movement is activity only with excludeSvc off. Then a change in
// the total counts; with the option on, only a change in the unicast-based counter does.
TEST_F(SampleTest, ExcludeSvcDecidesWhichCounterPairMeansActivity) {
    // What moved between two passes, and whether that is activity with the option on and off.
    struct Case {
        const char* what;
        void (*move)(TMibIfRow2&);
        bool receivedExcluding, receivedAll;
    } cases[] = {
        {"multicast only", [](TMibIfRow2& r) { r.InMulticastOctets += 64; r.InOctets += 64; }, false, true},
        {"broadcast only", [](TMibIfRow2& r) { r.InBroadcastOctets += 64; r.InOctets += 64; }, false, true},
        {"unicast", [](TMibIfRow2& r) { r.InUcastOctets += 64; r.InOctets += 64; }, true, true},
        {"nothing", [](TMibIfRow2&) {}, false, false},
        {"total only, no kind counters", [](TMibIfRow2& r) { r.InOctets += 64; }, true, true},
    };
    for (bool excludeSvc : {true, false}) {
        for (const Case& c : cases) {
            TInterfaceList& list = MakeList();
            TMibIfRow2 r = fake::MakeRow(1);
            r.InOctets = 1000;
            // This case leaves the kind counters at zero, so the unicast-based value falls back to
            // InOctets. A move of the total alone is then activity under both settings.
            if (std::string(c.what) != "total only, no kind counters") {
                r.InUcastOctets = 600;
                r.InMulticastOctets = 300;
                r.InBroadcastOctets = 100;
            }
            SetTable({r});
            list.Sample(excludeSvc);
            // The first pass only sets the baseline. Activity is decided by the second pass,
            // comparing against it.
            c.move(r);
            SetTable({r});
            list.Sample(excludeSvc);
            const bool expected = excludeSvc ? c.receivedExcluding : c.receivedAll;
            EXPECT_EQ(E(r).Received, expected) << c.what << " excludeSvc=" << excludeSvc;
            EXPECT_EQ(All().Received, expected) << c.what << " excludeSvc=" << excludeSvc;
            EXPECT_FALSE(E(r).Sent) << c.what;
            // The shown totals are the unicast-based ones whatever the option.
            EXPECT_EQ(E(r).RecvUnicast, TInterfaceList::ReadCounters(r).RecvUnicast) << c.what;
            EXPECT_EQ(E(r).RecvTotal, r.InOctets) << c.what;
        }
    }
}

// Counters are compared for inequality, not growth, so a fall from 5000 to 10 sets Received. On
// the next pass received stays at 10 and Received clears, while only Sent is set (7000 to 7001).
TEST_F(SampleTest, AnyChangeOfACounterIsActivityAFallingOneToo) {
    for (bool excludeSvc : {true, false}) {
        TInterfaceList& list = MakeList();
        SetTable({Row(1, 5000, 7000)});
        list.Sample(excludeSvc);
        SetTable({Row(1, 10, 7000)});  // the adapter was reset
        list.Sample(excludeSvc);
        EXPECT_TRUE(E(Row(1)).Received) << excludeSvc;
        EXPECT_FALSE(E(Row(1)).Sent) << excludeSvc;
        SetTable({Row(1, 10, 7001)});
        list.Sample(excludeSvc);
        EXPECT_FALSE(E(Row(1)).Received) << excludeSvc;
        EXPECT_TRUE(E(Row(1)).Sent) << excludeSvc;
        // With no kind counters, SentUnicast falls back to the row's out counter, 7001.
        EXPECT_EQ(E(Row(1)).SentUnicast, 7001u);
    }
}

// ---- the all-interfaces entry ---------------------------------------------------------------------

TEST_F(SampleTest, NoAcceptedRowsLeaveTheAllInterfacesEntryDownQuietAndZero) {
    // The only row is a loopback, so no row is accepted. The aggregate stays down and quiet, and
    // stays off the internet even though Guid(1) reports a connection. Count of 1 is the aggregate
    // alone.
    connectivity = std::make_unique<TConnectivityMap>();
    TInterfaceList& list = MakeList();
    TMibIfRow2 loopback = Row(1, 10, 10);
    loopback.Type = kIfTypeSoftwareLoopback;
    nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet}};
    SetTable({loopback});
    // Putting 99 in before the pass shows the sums are rebuilt from zero on every pass, not added
    // to.
    All().RecvUnicast = 99;
    list.Sample(false);
    EXPECT_FALSE(All().Received);
    EXPECT_FALSE(All().Sent);
    EXPECT_FALSE(All().Internet);
    EXPECT_EQ(All().RecvUnicast, 0u);
    EXPECT_EQ(All().SentUnicast, 0u);
    EXPECT_EQ(All().LinkState, kLinkDown);
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(SampleTest, OneLinkUpAmongDownOnesMakesTheAggregateUp) {
    TInterfaceList& list = MakeList();
    std::vector<TMibIfRow2> rows = {Row(1), Row(2), Row(3)};
    // All three rows start with OperStatus 2, which is not kIfOperStatusUp.
    for (TMibIfRow2& r : rows) r.OperStatus = 2;
    SetTable(rows);
    list.Sample(false);
    EXPECT_EQ(All().LinkState, kLinkDown);
    // One row going up is enough for the aggregate to be up; each entry keeps its own state.
    rows[2].OperStatus = kIfOperStatusUp;
    SetTable(rows);
    list.Sample(false);
    EXPECT_EQ(All().LinkState, kLinkUp);
    EXPECT_EQ(E(rows[0]).LinkState, kLinkDown);
    EXPECT_EQ(E(rows[2]).LinkState, kLinkUp);
}

// Both rows share one GUID, so one entry gets both rows in turn. Count 2 is the aggregate plus
// that entry. The second row (300) differs from the first (100), so Received is set even on the
// first pass. The aggregate sums both rows, 100+300 = 400 and 10+30 = 40, but its LinkSpeed and
// RecvTotal stay 0.
TEST_F(SampleTest, TwoRowsWithOneGuidUpdateOneEntryTwiceAndBothCount) {
    TInterfaceList& list = MakeList();
    TMibIfRow2 a = Row(1, 100, 10);
    TMibIfRow2 b = Row(1, 300, 30);
    b.ReceiveLinkSpeed = 42;
    SetTable({a, b});
    list.Sample(false);
    EXPECT_EQ(list.Count(), 2);
    // The second row's values are the last the entry saw; the first row differed from them.
    EXPECT_TRUE(E(a).Received);
    EXPECT_EQ(E(a).RecvUnicast, 300u);
    EXPECT_EQ(E(a).LinkSpeed, 42u);
    EXPECT_EQ(All().RecvUnicast, 400u);
    EXPECT_EQ(All().SentUnicast, 40u);
    EXPECT_EQ(All().LinkSpeed, 0u);
    EXPECT_EQ(All().RecvTotal, 0u);
}

TEST_F(SampleTest, SumsWrapAroundAt64Bits) {
    TInterfaceList& list = MakeList();
    // 0xFFFFFFFFFFFFFFF0 + 0x20 wraps modulo 2^64 to 0x10. Sent: 1 + 2 = 3.
    SetTable({Row(1, 0xFFFFFFFFFFFFFFF0ull, 1), Row(2, 0x20, 2)});
    list.Sample(false);
    EXPECT_EQ(All().RecvUnicast, 0x10u);
    EXPECT_EQ(All().SentUnicast, 3u);
}

// ---- connectivity -------------------------------------------------------------------------------------

TEST_F(SampleTest, ConnectivityIsLookedUpOnPassesOneThirteenAndTwentyFiveOnly) {
    // nlm.enumerations counts lookups. They happen on pass 1 and then every 12th pass. NlmCounter
    // reads 0 right after a lookup pass.
    connectivity = std::make_unique<TConnectivityMap>();
    TInterfaceList& list = MakeList();
    nlm.connections = {{Guid(1), kNlmConnectivityIpv6Internet}};
    SetTable({Row(1)});
    std::vector<int> refreshPasses;
    for (int pass = 1; pass <= 26; ++pass) {
        const int before = nlm.enumerations;
        // The connectivity flips after every pass; an entry only sees it on a lookup pass.
        const TInterfaceEntry* existing = list.Find(KeyOf(Row(1)));
        const bool internetBefore = existing != nullptr && existing->Internet;
        list.Sample(false);
        if (nlm.enumerations != before) {
            refreshPasses.push_back(pass);
            EXPECT_EQ(list.NlmCounter(), 0);
            EXPECT_EQ(E(Row(1)).Internet, nlm.connections[0].connectivity != 0) << pass;
        } else {
            EXPECT_EQ(E(Row(1)).Internet, internetBefore) << pass;
        }
        // Flipping the bit after each pass makes consecutive passes disagree, so a value left
        // stale by a skipped lookup would show.
        nlm.connections[0].connectivity ^= kNlmConnectivityIpv6Internet;
    }
    EXPECT_EQ(refreshPasses, (std::vector<int>{1, 13, 25}));
}

TEST_F(SampleTest, WithoutTheConnectivityObjectNoInterfaceIsOnTheInternet) {
    nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet}};
    // Two ways to lack connectivity: no map at all, or a map whose object creation fails. Both
    // leave every entry off the internet.
    for (bool failed : {false, true}) {
        if (failed) {
            nlm.failCreate = true;
            connectivity = std::make_unique<TConnectivityMap>();
        } else {
            connectivity.reset();
        }
        TInterfaceList& list = MakeList();
        SetTable({Row(1)});
        list.Sample(false);
        EXPECT_FALSE(E(Row(1)).Internet) << failed;
        EXPECT_FALSE(All().Internet) << failed;
    }
}

// ---- the pass as a whole ---------------------------------------------------------------------------

TEST_F(SampleTest, TheBusyFlagIsHeldForThePassAndClearedWhenItEndsThroughAnError) {
    TInterfaceList& list = MakeList();
    bool busyInside = false;
    // The first pass adds Row(1), so OnChange runs mid-pass. busyInside catches the flag while the
    // pass holds the snapshot, and the throw leaves the pass through the exception.
    list.OnChange = [&](TInterfaceList&) {
        busyInside = snapshot.Busy();
        throw EError(u"handler failed");
    };
    SetTable({Row(1)});
    EXPECT_THROW(list.Sample(false), EError);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(snapshot.Busy());
    list.OnChange = nullptr;
    list.Sample(false);  // the snapshot was given back: the next pass runs
    EXPECT_FALSE(snapshot.Busy());
}

TEST_F(SampleTest, ASteadyPassNeedsNoCaseMapping) {
    connectivity = std::make_unique<TConnectivityMap>();
    TInterfaceList& list = MakeList();
    BindToTcpip({Row(1), Row(2), Row(3)});
    nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet}, {Guid(2), kNlmConnectivityDisconnected}};
    SetTable({Row(1), Row(2), Row(3)});
    list.Sample(true);
    // Counting restarts after the first pass, which read the registry.
    fake::UserLocale().caseMappings = 0;
    // Passes 2 to 14 follow, and pass 13 is a lookup. The key set never changes, so the registry
    // is not read again. The count of 2 is that single refresh mapping once for each of the two
    // connections listed.
    for (int i = 0; i < 13; ++i) {  // a connectivity pass included
        SetTable({Row(1, i, i), Row(2, 2 * i, i), Row(3)});
        list.Sample(true);
    }
    EXPECT_EQ(fake::UserLocale().caseMappings, 2);  // one per adapter of the one connectivity refresh
    EXPECT_TRUE(E(Row(1)).Internet);
}

// ---- a removal whose save fails ------------------------------------------------------------------------

TEST_F(SampleTest, AnEntryThatCannotBeSavedStaysShowsTheLinkDownAndIsReportedOnce) {
    TInterfaceList& list = MakeList();
    // Two passes with different counters, so Row(2) is Received before it leaves. OwnIcon then
    // gives its removal something to save.
    SetTable({Row(1, 10, 10), Row(2, 10, 10)});
    list.Sample(false);
    SetTable({Row(1, 20, 20), Row(2, 20, 20)});
    list.Sample(false);
    ASSERT_TRUE(E(Row(2)).Received);
    E(Row(2)).OwnIcon = true;
    const int changesBefore = changes;

    disk.readOnlyDirs.insert(kDataDir);  // the file does not exist and cannot be created
    for (int pass = 0; pass < 3; ++pass) {
        // Row(2) is absent on each of the three passes. Its save fails, so the entry waits with
        // RemovalPending, shown quiet and down. The error is reported once, not per pass, and
        // changes stays put because nothing was removed.
        SetTable({Row(1, 30 + pass, 20)});
        list.Sample(false);
        ASSERT_NE(list.Find(KeyOf(Row(2))), nullptr) << pass;
        TInterfaceEntry& waiting = E(Row(2));
        EXPECT_TRUE(list.RemovalPending(waiting));
        EXPECT_FALSE(waiting.Received);
        EXPECT_FALSE(waiting.Sent);
        EXPECT_EQ(waiting.LinkState, kLinkDown);
        EXPECT_TRUE(waiting.OwnIcon);  // nothing lost
        // The rest of the pass ran: the live interface and the aggregate are current.
        EXPECT_TRUE(E(Row(1)).Received);
        // Only Row(1) feeds the aggregate: 30 + pass. The waiting entry adds nothing.
        EXPECT_EQ(All().RecvUnicast, 30u + pass);
        EXPECT_FALSE(snapshot.Busy());
    }
    EXPECT_EQ(ReportedErrors().size(), 1u);
    EXPECT_NE(ReportedErrors()[0].find(kIntfsFile), std::u16string::npos);
    EXPECT_EQ(changes, changesBefore);  // nothing came or went

    // The folder becomes writable: the next pass removes the entry and saves its choices.
    disk.readOnlyDirs.clear();
    // Same table as before, so this pass simply retries the pending removal, which now succeeds.
    list.Sample(false);
    EXPECT_EQ(list.Find(KeyOf(Row(2))), nullptr);
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_NE(FileText().find(u"[" + KeyOf(Row(2)) + u"]\r\nOwnIcon=1\r\n"), std::u16string::npos);

    // A later failure, after that successful save, is reported again.
    disk.readOnlyDirs.insert(kDataDir);
    // The file now exists, and Row(1) has no section in it, so removing Row(1) must write. With
    // folder and file both read-only, the failure is reported again (2 in total), and Row(1)
    // stays.
    disk.readOnlyFiles.insert(kIntfsFile);
    SetTable({});
    list.Sample(false);
    list.Sample(false);
    EXPECT_EQ(ReportedErrors().size(), 2u);
    EXPECT_NE(list.Find(KeyOf(Row(1))), nullptr);
}

TEST_F(SampleTest, AWaitingEntryWhoseInterfaceReturnsIsSampledAgain) {
    TInterfaceList& list = MakeList();
    SetTable({Row(1, 10, 10)});
    list.Sample(false);
    // No file exists yet and the folder is read-only, so removing Row(1) cannot save and the entry
    // waits.
    disk.readOnlyDirs.insert(kDataDir);
    SetTable({});
    list.Sample(false);
    ASSERT_TRUE(list.RemovalPending(E(Row(1))));
    // The row returns with its in-count moved from 10 to 50. The entry leaves its waiting state,
    // is up and Received, and no new error is reported.
    SetTable({Row(1, 50, 10)});
    list.Sample(false);
    EXPECT_FALSE(list.RemovalPending(E(Row(1))));
    EXPECT_EQ(E(Row(1)).LinkState, kLinkUp);
    EXPECT_TRUE(E(Row(1)).Received);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(ReportedErrors().size(), 1u);
}

}  // namespace
}  // namespace pv::test
