// Transfer rates of the sampling pass, and what a sleep and a resume do to the interface table:
// counters that fall or start again, an interface gone for some periods, a clock that jumps.
// The tables come the way the timer thread brings them: read, stamped with the steady clock and
// the counter epoch, and swapped into the snapshot.
#include <limits>

#include "test_netintf.h"

namespace pv::test {
namespace {

constexpr std::uint64_t kSecond = 1000000;  // microseconds
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

TEST(TransferRate, BytesPerSecondOverTheElapsedTime) {
    struct Case {
        std::uint64_t before, after, elapsedUs, rate;
    } cases[] = {
        {0, 1000, kSecond, 1000},
        {0, 1000, 1600000, 625},             // the real time between the reads, not a period
        {0, 1000, 500000, 2000},
        {7000, 7000, kSecond, 0},            // idle
        {5000, 100, kSecond, 0},             // a counter that went back is no traffic
        {kMaxCount, 0, kSecond, 0},          // nor one that started again from zero
        {0, 1000, 0, 0},                     // no time passed
        {0, 1, 3, 333333},                   // rounded to the nearest byte
        {0, 2, 3, 666667},
        {0, 1, 2, 500000},                   // half a byte rounds up
        {0, kMaxRate, kSecond, kMaxRate},    // the fastest a link can be
        {0, kMaxRate + 1, kSecond, 0},       // beyond it a counter jumped
        {0, kMaxCount, 1, 0},
        {3, kMaxCount, kMaxCount / 2, 2000000},  // a span far beyond any period stays exact enough
        {100, 100 + 123456789012, 3600 * kSecond, 34293553},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferRate(c.before, c.after, c.elapsedUs), c.rate) << c.before << " " << c.after << " " << c.elapsedUs;
}

class RatesTest : public NetIntfTest {
protected:
    void SetUp() override {
        NetIntfTest::SetUp();
        ipHelper = std::make_unique<TIpHelperBinding>();
    }
    void TearDown() override {
        ipHelper.reset();
        NetIntfTest::TearDown();
    }
    // The timer thread's work: the machine's table as it is `afterMs` after the previous read.
    void Read(std::vector<TMibIfRow2> rows, std::uint64_t afterMs) {
        fake::SteadyClock().AdvanceMs(afterMs);
        fake::IpHelp().rows = std::move(rows);
        ASSERT_TRUE(snapshot.TakeTable(*ipHelper));
    }
    // A period: the table read, then the pass over it.
    void Period(std::vector<TMibIfRow2> rows, std::uint64_t afterMs) {
        Read(std::move(rows), afterMs);
        intfs->Sample(false);
    }
    TInterfaceEntry& E(std::uint32_t n) const {
        TInterfaceEntry* e = intfs->Find(KeyOf(fake::MakeRow(n)));
        if (e == nullptr) ADD_FAILURE() << "no entry " << n;
        return *e;
    }
    std::unique_ptr<TIpHelperBinding> ipHelper;
};

// One interface over several periods: the counters it shows and the time between the reads, and
// the rates each pass measures. The first pass has nothing to compare with.
TEST_F(RatesTest, RatesOverDeltasElapsedTimesResetsAndJumps) {
    struct Step {
        std::uint64_t in, out, afterMs;
        std::uint64_t recvRate, sentRate;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"steady traffic", {{0, 0, 0, 0, 0}, {1000, 2000, 1000, 1000, 2000}, {3000, 2000, 1000, 2000, 0}}},
        {"periods of their real length", {{0, 0, 0, 0, 0}, {1600, 800, 1600, 1000, 500}, {2600, 800, 500, 2000, 0}}},
        {"a receive counter reset by the adapter: no rate from it, the other goes on",
         {{5000, 5000, 0, 0, 0}, {100, 6000, 1000, 0, 1000}, {1100, 7000, 1000, 1000, 1000}}},
        {"both counters back to zero after a resume",
         {{5000, 5000, 0, 0, 0}, {0, 0, 1000, 0, 0}, {512, 256, 1000, 512, 256}}},
        {"the clock jumped by hours",
         {{0, 0, 0, 0, 0}, {1000, 1000, 1000, 1000, 1000}, {9000, 9000, 3 * 3600 * 1000, 0, 0},
          {10000, 9500, 1000, 1000, 500}}},
        {"a gap of one minute still measures", {{0, 0, 0, 0, 0}, {60000, 0, 60000, 1000, 0}}},
        {"a longer one does not", {{0, 0, 0, 0, 0}, {60001, 60001, 60001, 0, 0}, {61001, 60001, 1000, 1000, 0}}},
        {"a counter that jumped beyond any link", {{0, 0, 0, 0, 0}, {kMaxRate * 2, 10, 1000, 0, 10}}},
        {"rounded to the nearest byte", {{0, 0, 0, 0, 0}, {1, 2, 3, 333, 667}}},
    };
    std::uint32_t n = 0;
    for (const Case& c : cases) {
        MakeList();
        ++n;  // a new interface per case
        int step = 0;
        for (const Step& s : c.steps) {
            Period({CountedRow(n, s.in, s.out)}, s.afterMs);
            const TInterfaceEntry& e = E(n);
            EXPECT_EQ(e.RecvRate, s.recvRate) << c.what << ", step " << step;
            EXPECT_EQ(e.SentRate, s.sentRate) << c.what << ", step " << step;
            EXPECT_EQ(All().RecvRate, s.recvRate) << c.what << ", step " << step;
            EXPECT_EQ(All().SentRate, s.sentRate) << c.what << ", step " << step;
            // The amounts are the counters, whatever the rates did.
            EXPECT_EQ(e.RecvUnicast, s.in) << c.what << ", step " << step;
            EXPECT_EQ(All().SentUnicast, s.out) << c.what << ", step " << step;
            ++step;
        }
    }
}

// A pass over the same reading (a tick whose period brought no new table) measures nothing new:
// the rates stay as the last reading gave them.
TEST_F(RatesTest, TheSameReadingAgainKeepsTheRates) {
    MakeList();
    Period({CountedRow(1, 0, 0)}, 0);
    Period({CountedRow(1, 4000, 0)}, 1000);
    intfs->Sample(false);
    EXPECT_EQ(E(1).RecvRate, 4000u);
    EXPECT_EQ(All().RecvRate, 4000u);
    EXPECT_FALSE(E(1).Received);
}

// The all-interfaces rate is the sum of the interfaces' rates: an interface that leaves, comes
// back with counters started anew, or holds its key in two rows never makes it fall below zero or
// jump.
TEST_F(RatesTest, TheAllInterfacesRateSumsWhatWasMeasured) {
    MakeList();
    Period({CountedRow(1, 1000, 1000), CountedRow(2, 500, 500)}, 0);
    Period({CountedRow(1, 2000, 3000), CountedRow(2, 1500, 500)}, 1000);
    EXPECT_EQ(All().RecvRate, 2000u);
    EXPECT_EQ(All().SentRate, 2000u);
    EXPECT_EQ(All().RecvUnicast, 3500u);

    Period({CountedRow(2, 1700, 600)}, 1000);  // interface 1 went: its counters leave the sum
    EXPECT_EQ(All().RecvUnicast, 1700u);
    EXPECT_EQ(All().RecvRate, 200u);
    EXPECT_EQ(All().SentRate, 100u);

    Period({CountedRow(1, 0, 0), CountedRow(2, 1700, 600)}, 1000);  // back, counting from zero
    EXPECT_EQ(All().RecvRate, 0u);
    Period({CountedRow(1, 300, 100), CountedRow(2, 1800, 600)}, 1000);
    EXPECT_EQ(All().RecvRate, 400u);
    EXPECT_EQ(All().SentRate, 100u);

    // Two rows of one key: the entry's counters take turns between them, so they give no rate,
    // during and for one pass after.
    const TMibIfRow2 twin = CountedRow(1, 100, 100);
    Period({CountedRow(1, 400, 200), twin, CountedRow(2, 1900, 600)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 0u);
    EXPECT_EQ(All().RecvRate, 100u);
    Period({CountedRow(1, 500, 300), CountedRow(2, 2000, 600)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 0u) << "compared with the twin's counters";
    EXPECT_EQ(All().RecvRate, 100u);
    Period({CountedRow(1, 600, 300), CountedRow(2, 2100, 600)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 100u);
    EXPECT_EQ(All().RecvRate, 200u);
}

// A table empty for some periods (the adapters are still asleep) and then back with the same
// GUIDs: the entries go and come back, the icons follow the traffic again from the first period
// and the amounts are the counters, never a difference across the gap.
TEST_F(RatesTest, ATableEmptyForSomePeriodsAndBack) {
    MakeList();
    Period({CountedRow(1, 70000, 80000)}, 0);
    Period({CountedRow(1, 71000, 80000)}, 1000);
    EXPECT_TRUE(E(1).Received);
    for (int i = 0; i < 3; ++i) {
        Period({}, 1000);
        EXPECT_EQ(intfs->Count(), 1);
        EXPECT_EQ(All().LinkState, kLinkDown);
        EXPECT_FALSE(All().Received);
        EXPECT_EQ(All().RecvUnicast, 0u);
        EXPECT_EQ(All().RecvRate, 0u);
    }
    Period({CountedRow(1, 20, 10)}, 1000);
    EXPECT_EQ(E(1).RecvUnicast, 20u);
    EXPECT_EQ(E(1).RecvRate, 0u);
    EXPECT_FALSE(E(1).Received) << "a new entry starts quiet";
    Period({CountedRow(1, 2068, 10)}, 1000);
    EXPECT_TRUE(E(1).Received);
    EXPECT_FALSE(E(1).Sent);
    EXPECT_EQ(E(1).RecvRate, 2048u);
    EXPECT_EQ(All().RecvUnicast, 2068u);
    EXPECT_EQ(All().LinkState, kLinkUp);
}

// From the announced sleep until the resume no rate is measured: the first table read after the
// wake-up would otherwise be compared with the last one before the sleep (the clock may leave the
// sleep out: then the counters of hours would fall into one period). The first table of the new
// epoch starts the rates afresh. The icons follow the traffic throughout.
TEST_F(RatesTest, NoRateIsMeasuredAcrossASleep) {
    MakeList();
    Period({CountedRow(1, 0, 0)}, 0);
    Period({CountedRow(1, 1000, 1000)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 1000u);

    intfs->Suspending();
    EXPECT_TRUE(intfs->Suspended());
    Period({CountedRow(1, 2000, 2000)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 0u);
    EXPECT_TRUE(E(1).Received);
    // Awake again, before the resume is announced; the clock counted 1 s of the hours asleep.
    Period({CountedRow(1, 9000000, 2000)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 0u);
    EXPECT_EQ(All().RecvRate, 0u);
    EXPECT_TRUE(E(1).Received);

    intfs->Resumed();
    EXPECT_FALSE(intfs->Suspended());
    Period({CountedRow(1, 9001000, 2000)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 0u) << "compared with a table of the old epoch";
    EXPECT_TRUE(E(1).Received);
    Period({CountedRow(1, 9002000, 2500)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 1000u);
    EXPECT_EQ(E(1).SentRate, 500u);
    EXPECT_EQ(All().RecvRate, 1000u);
}

// A table the timer thread read before the resume, sampled after it, is not compared with the new
// epoch's; resumes that come twice (automatic, then with the user) change nothing more.
TEST_F(RatesTest, ATableReadBeforeTheResumeBelongsToTheOldEpoch) {
    MakeList();
    Period({CountedRow(1, 0, 0)}, 0);
    Period({CountedRow(1, 1000, 0)}, 1000);
    Read({CountedRow(1, 2000, 0)}, 1000);
    intfs->Resumed();
    intfs->Sample(false);
    EXPECT_EQ(E(1).RecvRate, 0u);
    intfs->Resumed();
    Period({CountedRow(1, 3000, 0)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 0u);
    Period({CountedRow(1, 4500, 0)}, 1000);
    EXPECT_EQ(E(1).RecvRate, 1500u);
}

// A sleep announced whose resume never comes (the sleep failed) does not stop the rates for good:
// once a minute has passed since the announcement they are measured again.
TEST_F(RatesTest, ASleepWithoutAResumeEndsAfterAMinute) {
    MakeList();
    Period({CountedRow(1, 0, 0)}, 0);
    intfs->Suspending();
    for (int i = 1; i <= 60; ++i) {
        Period({CountedRow(1, 1000u * i, 0)}, 1000);
        ASSERT_EQ(E(1).RecvRate, 0u) << i;
    }
    Period({CountedRow(1, 61000, 0)}, 1000);
    EXPECT_FALSE(intfs->Suspended());
    EXPECT_EQ(E(1).RecvRate, 1000u);
}

}  // namespace
}  // namespace pv::test
