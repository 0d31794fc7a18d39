// The connectivity wrapper: which adapters reach the internet, lookups by key, and every point at
// which the Network List Manager can fail.
#include "test_netintf.h"

namespace pv::test {
namespace {

// Tests the map that turns the Network List Manager's connections, served by the fixture's fake
// `nlm`, into one internet flag per adapter, looked up by GUID string. Each test fills
// `nlm.connections`, builds a `TConnectivityMap`, calls `Refresh` and then checks `IsInternet`,
// `IsInternetUpper` or `Adapters`. The fake counts creations, enumerations, connectivity queries
// and live objects. That lets the tests check that the manager is made lazily and only once, that
// a failed creation leaves every lookup false, and that a broken enumeration releases what it
// took. `Guid(n)` and `Key(n)` name the same fake row, so `Key(n)` is the key of adapter
// `Guid(n)`.
TGuid Guid(std::uint32_t n) { return fake::MakeRow(n).InterfaceGuid; }
std::u16string Key(std::uint32_t n) { return GuidToString(Guid(n)); }
// Lowercases each code unit with the fake's `SimpleLower`, so a test can build a lowercase copy of
// a key and check that lookups ignore case.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s) c = fake::SimpleLower(c);
    return s;
}

class NlmTest : public NetIntfTest {};

// The cases show that only the two internet bits decide: mixes of other bits stay false, while any
// value that holds either internet bit is true, up to all 32 bits set.
TEST_F(NlmTest, InternetMeansTheIpv4OrIpv6InternetBit) {
    struct Case {
        std::uint32_t connectivity;
        bool internet;
    } cases[] = {
        {kNlmConnectivityDisconnected, false},
        {0x0001 | 0x0002, false},  // IPv4 and IPv6 without traffic
        {0x0010 | 0x0100, false},  // local network only
        {0x0020 | 0x0200, false},  // subnet only
        {kNlmConnectivityIpv4Internet, true},
        {kNlmConnectivityIpv6Internet, true},
        {kNlmConnectivityIpv6Internet | 0x0010, true},
        {0xFFFFFFFFu, true},
    };
    TConnectivityMap wrapper;
    ASSERT_FALSE(wrapper.Failed());
    // One wrapper serves every case, so each `Refresh` must replace the verdict for the same key
    // rather than add to it.
    for (const Case& c : cases) {
        nlm.connections = {{Guid(1), c.connectivity}};
        wrapper.Refresh();
        EXPECT_EQ(wrapper.IsInternet(Key(1)), c.internet) << std::hex << c.connectivity;
    }
}

// Adapter 1 lists a disconnected connection before an internet one, and adapter 2 the reverse. The
// expected false, then true, show that the earlier entry wins. The size of 2 shows that repeated
// GUIDs fold into one adapter.
TEST_F(NlmTest, TheFirstConnectionOfAnAdapterDecides) {
    nlm.connections = {{Guid(1), kNlmConnectivityDisconnected},
                       {Guid(1), kNlmConnectivityIpv4Internet},
                       {Guid(2), kNlmConnectivityIpv6Internet},
                       {Guid(2), kNlmConnectivityDisconnected}};
    TConnectivityMap wrapper;
    wrapper.Refresh();
    EXPECT_FALSE(wrapper.IsInternet(Key(1)));
    EXPECT_TRUE(wrapper.IsInternet(Key(2)));
    EXPECT_EQ(wrapper.Adapters().size(), 2u);
}

TEST_F(NlmTest, LookupsIgnoreCaseAndKnowNothingOfOtherKeys) {
    nlm.connections = {{Guid(0xAB), kNlmConnectivityIpv4Internet}};
    TConnectivityMap wrapper;
    EXPECT_FALSE(wrapper.IsInternet(Key(0xAB)));  // nothing before the first refresh
    wrapper.Refresh();
    // Guards that the key has letters whose lowercase differs; otherwise the lowercase lookup
    // below would prove nothing.
    ASSERT_NE(Lower(Key(0xAB)), Key(0xAB));
    EXPECT_TRUE(wrapper.IsInternet(Key(0xAB)));
    EXPECT_TRUE(wrapper.IsInternet(Lower(Key(0xAB))));
    EXPECT_TRUE(wrapper.IsInternetUpper(Key(0xAB)));
    // Keys absent from the map report false: `kAllIntfsKey`, an adapter never listed, and the
    // empty string.
    EXPECT_FALSE(wrapper.IsInternet(kAllIntfsKey));
    EXPECT_FALSE(wrapper.IsInternet(Key(1)));
    EXPECT_FALSE(wrapper.IsInternet(u""));
}

// The second list drops adapter 1 and turns adapter 2 disconnected. Both lookups read false and
// one adapter remains, so the map is rebuilt, not merged.
TEST_F(NlmTest, ARefreshReplacesTheWholeList) {
    nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet}, {Guid(2), kNlmConnectivityIpv4Internet}};
    TConnectivityMap wrapper;
    wrapper.Refresh();
    nlm.connections = {{Guid(2), kNlmConnectivityDisconnected}};
    wrapper.Refresh();
    EXPECT_FALSE(wrapper.IsInternet(Key(1)));
    EXPECT_FALSE(wrapper.IsInternet(Key(2)));
    EXPECT_EQ(wrapper.Adapters().size(), 1u);
}

// Runs once with creation succeeding and once failing. Either way, building the map and a lookup
// before any refresh create nothing. Two `Connect` and two `Refresh` calls then create exactly
// once, so a failed creation is not retried.
TEST_F(NlmTest, TheManagerIsMadeOnFirstUseAndTriedOnlyOnce) {
    for (const bool fail : {false, true}) {
        nlm.creates = 0;
        nlm.failCreate = fail;
        nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet}};
        TConnectivityMap wrapper;
        EXPECT_EQ(nlm.creates, 0) << "made with the map";
        EXPECT_FALSE(wrapper.IsInternet(Key(1)));
        EXPECT_EQ(nlm.creates, 0) << "a lookup before the first refresh makes it";
        wrapper.Connect();
        wrapper.Connect();
        wrapper.Refresh();
        wrapper.Refresh();
        EXPECT_EQ(nlm.creates, 1) << "fail " << fail;
        EXPECT_EQ(wrapper.IsInternet(Key(1)), !fail);
    }
}

TEST_F(NlmTest, WithoutTheManagerEveryLookupIsFalseAndNothingIsAsked) {
    nlm.failCreate = true;
    nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet}};
    TConnectivityMap wrapper;
    // `Failed()` reads true here with no `Connect` or `Refresh` called first.
    EXPECT_TRUE(wrapper.Failed());
    wrapper.Refresh();
    // Zero enumerations: with no manager, `Refresh` asks nothing.
    EXPECT_EQ(nlm.enumerations, 0);
    EXPECT_FALSE(wrapper.IsInternet(Key(1)));
    EXPECT_FALSE(wrapper.IsInternetUpper(Key(1)));
    EXPECT_TRUE(wrapper.Adapters().empty());
}

// Each case breaks the second of three connections at a different step. Adapter 3 is never kept
// once anything fails, so collection stops at the first failure. A failing adapter id costs no
// connectivity query on that connection, while a failing connectivity query has already been
// counted, hence 1 versus 2.
TEST_F(NlmTest, AFailingEnumerationKeepsWhatWasCollectedBeforeIt) {
    // Where the enumeration breaks, and which adapters are known afterwards.
    struct Case {
        const char* what;
        void (*inject)(fake::FakeConnectivity&);
        std::vector<std::uint32_t> known;
        int connectivityCalls;
    } cases[] = {
        {"no enumerator", [](fake::FakeConnectivity& f) { f.failEnumerate = true; }, {}, 0},
        {"Next fails at the second", [](fake::FakeConnectivity& f) { f.failNextAt = 1; }, {1}, 1},
        {"adapter id of the second fails", [](fake::FakeConnectivity& f) { f.connections[1].failAdapterId = true; }, {1}, 1},
        {"connectivity of the second fails",
         [](fake::FakeConnectivity& f) { f.connections[1].failConnectivity = true; }, {1}, 2},
        {"nothing fails", [](fake::FakeConnectivity&) {}, {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        // Resets the fake so the previous case's injected failure and its counters do not carry
        // over.
        fake::ResetNetmonFakes();
        nlm.connections = {{Guid(1), kNlmConnectivityIpv4Internet},
                           {Guid(2), kNlmConnectivityIpv4Internet},
                           {Guid(3), kNlmConnectivityIpv4Internet}};
        TConnectivityMap wrapper;
        wrapper.Refresh();  // a full list first: a failing refresh must not keep it
        c.inject(nlm);
        // Zeroed after the first refresh, so only the failing refresh's queries are counted.
        nlm.connectivityCalls = 0;
        wrapper.Refresh();
        for (std::uint32_t n = 1; n <= 3; ++n) {
            const bool known = std::find(c.known.begin(), c.known.end(), n) != c.known.end();
            EXPECT_EQ(wrapper.IsInternet(Key(n)), known) << c.what << " adapter " << n;
        }
        EXPECT_EQ(nlm.connectivityCalls, c.connectivityCalls) << c.what;
        // Every connection and enumerator handed out was released.
        EXPECT_EQ(nlm.liveConnections, 0) << c.what;
        EXPECT_EQ(nlm.liveEnumerators, 0) << c.what;
    }
}

// Leaving the scope must bring `liveManagers` back to zero, so the destructor releases the manager
// that `Connect` created.
TEST_F(NlmTest, DestructionReleasesTheManager) {
    {
        TConnectivityMap wrapper;
        wrapper.Connect();
        EXPECT_EQ(nlm.liveManagers, 1);
        EXPECT_EQ(nlm.creates, 1);
    }
    EXPECT_EQ(nlm.liveManagers, 0);
}

}  // namespace
}  // namespace pv::test
