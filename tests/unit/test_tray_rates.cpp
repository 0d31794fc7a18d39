// The tips with transfer rates, the tips' length in every shipped language, and the program
// across a sleep: the periods come the way the timer brings them (the table read and stamped on
// the timer's event, the tick posted and dispatched).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/tip_text.h"
#include "platform/utf.h"
#include "unit/soak_fixture.h"

namespace pv {
namespace {

constexpr char16_t kCrLf[] = u"\r\n";
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

std::vector<std::u16string> Lines(const std::u16string& tip) {
    std::vector<std::u16string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = tip.find(kCrLf, from)) != std::u16string::npos; from = at + 2)
        lines.push_back(tip.substr(from, at - from));
    lines.push_back(tip.substr(from));
    return lines;
}

class RatesTipTest : public test::SoakTest {
protected:
    void SetUp() override {
        SoakTest::SetUp();
        LangTable().LoadFromText(
            u"[English]\n3=All interfaces\n4=Summary\n28=Speed\n29=bit/s\n30=kbit/s\n31=Mbit/s\n32=Gbit/s\n"
            u"35=B\n36=KB\n37=MB\n38=GB\n39=TB\n45=Sent\n46=Received\n"
            u"49=B/s\n50=KB/s\n51=MB/s\n52=GB/s\n53=TB/s\n");
    }
    void Start() {
        program = std::make_unique<TProgram>(view);
        program->Initialise();
        ASSERT_FALSE(program->Terminated());
    }
    // One period: the machine's table `afterMs` after the last one, read on the timer's event,
    // and the tick it posts.
    static void Period(std::vector<TMibIfRow2> rows, std::uint64_t afterMs) {
        fake::SteadyClock().AdvanceMs(afterMs);
        fake::IpHelp().rows = std::move(rows);
        fake::MmTimer().FireAll();
        fake::Windows().DispatchPosted();
    }
    static TMibIfRow2 Lan(std::uint64_t in, std::uint64_t out) {
        TMibIfRow2 r = fake::MakeRow(1, u"LAN", u"Intel");
        r.InOctets = r.InUcastOctets = in;
        r.OutOctets = r.OutUcastOctets = out;
        return r;
    }
    // The program with LAN's own icon shown beside the all-interfaces one.
    void StartWithLan() {
        Start();
        Period({Lan(0, 0)}, 0);
        ASSERT_EQ(program->Intfs()->Count(), 2);
        LanEntry().OwnIcon = true;
        program->Display()->RefreshIconVisibility();
    }
    TInterfaceEntry& LanEntry() const { return *program->Intfs()->ByIndex(1); }
    TInterfaceEntry& All() const { return *program->Intfs()->ByIndex(0); }
    std::u16string Tip(const TInterfaceEntry& e) const { return program->Display()->TrayIconOf(e)->Hint(); }
    TPictureKind Shown(const TInterfaceEntry& e) const { return program->Display()->ShownPicture(e).value_or(TPictureKind::Down); }
};

// The rate line follows the amounts' style and is there only with the option; without it the
// tips are what they always were.
TEST_F(RatesTipTest, TheRateLineFollowsTheOptions) {
    StartWithLan();
    Period({Lan(2048, 1000)}, 1000);
    struct Case {
        bool rounded, rates;
        const char16_t* figures;
    } cases[] = {
        {true, false, u"Sent: 1000 B\r\nReceived: 2.00 KB"},
        {true, true, u"Sent: 1000 B\r\nReceived: 2.00 KB\r\n\u2193 2.00 KB/s  \u2191 1000 B/s"},
        {false, false, u"Sent: 1 000 B\r\nReceived: 2 048 B"},
        {false, true, u"Sent: 1 000 B\r\nReceived: 2 048 B\r\n\u2193 2 048 B/s  \u2191 1 000 B/s"},
    };
    for (const Case& c : cases) {
        program->Opts()->UseRound = c.rounded;
        program->Opts()->ShowRates = c.rates;
        program->Display()->ShowStates();
        EXPECT_EQ(U8(Tip(LanEntry())), U8(std::u16string(u"LAN\r\nSpeed: 1.0 Gbit/s\r\n") + c.figures));
        EXPECT_EQ(U8(Tip(All())), U8(std::u16string(u"All interfaces (Summary)\r\n") + c.figures));
    }
}

// With rates shown, the period after the traffic shows "0 B/s" once; from then on an idle period
// changes no text and makes no shell call.
TEST_F(RatesTipTest, AnIdlePeriodWithRatesMakesNoShellCall) {
    StartWithLan();
    program->Opts()->ShowRates = true;
    Period({Lan(5000, 3000)}, 1000);
    Period({Lan(9096, 3000)}, 1000);
    EXPECT_EQ(Lines(Tip(LanEntry())).back(), u"\u2193 4.00 KB/s  \u2191 0 B/s");
    Period({Lan(9096, 3000)}, 1000);
    EXPECT_EQ(Lines(Tip(LanEntry())).back(), u"\u2193 0 B/s  \u2191 0 B/s");
    EXPECT_EQ(Lines(Tip(All())).back(), u"\u2193 0 B/s  \u2191 0 B/s");
    const int before = fake::Shell().Count();
    for (int i = 0; i < 3; ++i) Period({Lan(9096, 3000)}, 1000 + 300 * i);
    EXPECT_EQ(fake::Shell().Count(), before);
    Period({Lan(9097, 3000)}, 1000);
    EXPECT_GT(fake::Shell().Count(), before);
}

// Suspend, sleep, resume: the icons follow the traffic before and after, the amounts are the
// counters (also when they started again from zero), no rate is taken across the sleep, and the
// timer runs on a newly armed event.
TEST_F(RatesTipTest, AfterSleepAndResumeTheIconsFollowTheTraffic) {
    StartWithLan();
    program->Opts()->ShowRates = true;
    Period({Lan(1000, 1000)}, 1000);
    EXPECT_EQ(Shown(LanEntry()), TPictureKind::Both);

    program->Suspending();
    Period({Lan(1000, 2024)}, 1000);
    EXPECT_EQ(Shown(LanEntry()), TPictureKind::SentOnly);
    EXPECT_EQ(Lines(Tip(LanEntry())).back(), u"\u2193 0 B/s  \u2191 0 B/s");

    // Hours later: the adapter counts from zero again, the clock counted a few seconds of it.
    const std::uint32_t before = program->Timer()->TimerId();
    Period({Lan(300, 0)}, 3000);
    program->Resumed();
    program->Resumed();  // once automatically, once for the user
    const std::uint32_t after = program->Timer()->TimerId();
    EXPECT_NE(after, before);
    ASSERT_EQ(fake::MmTimer().events.size(), 1u) << "one event runs, the new one";
    EXPECT_EQ(fake::MmTimer().events.begin()->first, after);
    EXPECT_EQ(fake::MmTimer().events.begin()->second.delay, program->TickPeriod());

    Period({Lan(1324, 0)}, 1000);
    EXPECT_EQ(Shown(LanEntry()), TPictureKind::ReceivedOnly);
    EXPECT_EQ(Lines(Tip(LanEntry())).back(), u"\u2193 0 B/s  \u2191 0 B/s") << "the first table after the resume";
    Period({Lan(2348, 512)}, 1000);
    EXPECT_EQ(Shown(LanEntry()), TPictureKind::Both);
    const std::vector<std::u16string> lines = Lines(Tip(LanEntry()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], u"Sent: 512 B");
    EXPECT_EQ(lines[3], u"Received: 2.29 KB");
    EXPECT_EQ(lines[4], u"\u2193 1.00 KB/s  \u2191 512 B/s");
    Period({Lan(2348, 512)}, 1000);
    EXPECT_EQ(Shown(LanEntry()), TPictureKind::Idle);
    EXPECT_EQ(Shown(All()), TPictureKind::Idle);
}

// Names of up to 256 characters are shortened in the middle, keeping both ends; figures stay whole.
TEST(TipText, TheNameGivesWayTheFiguresNever) {
    const std::vector<std::u16string> figures = {u"Speed: 1.0 Gbit/s", u"Sent: 1.00 KB", u"Received: 2.00 KB"};
    const std::u16string tail = u"Sent: 1.00 KB\r\nReceived: 2.00 KB";
    EXPECT_EQ(JoinTip(u"LAN", figures, 127), u"LAN\r\nSpeed: 1.0 Gbit/s\r\n" + tail);
    const std::u16string longName = u"Intel(R) Ethernet Connection" + std::u16string(200, u'x') + u" I219-V #2";
    const std::u16string tip = JoinTip(longName, figures, 127);
    EXPECT_EQ(tip.size(), 127u);
    // 127 less the figures: 74 characters, 37 of the beginning, the mark and 36 of the end.
    EXPECT_EQ(Lines(tip)[0], u"Intel(R) Ethernet Connection" + std::u16string(9, u'x') + u"\u2026" +
                                 std::u16string(26, u'x') + u" I219-V #2");
    EXPECT_TRUE(tip.ends_with(u"Speed: 1.0 Gbit/s\r\n" + tail));

    struct Case {
        const char16_t* name;
        std::size_t length;
        const char16_t* shortened;
    } cases[] = {
        {u"abcdefghij", 10, u"abcdefghij"},
        {u"abcdefghij", 9, u"abcd\u2026ghij"},
        {u"abcdefghij", 2, u"a\u2026"},
        {u"abcdefghij", 1, u"\u2026"},
        {u"abcdefghij", 0, u""},
        {u"ab\U0001F600cdefgh", 6, u"ab\u2026fgh"},     // a pair at the cut goes whole
        {u"abcdef\U0001F600gh", 6, u"abc\u2026gh"},
        {u"a\U0001F600bcdef\U0001F600", 7, u"a\U0001F600\u2026f\U0001F600"},
        {u"abcdefg\U0001F600h", 5, u"ab\u2026h"},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(ShortenName(c.name, c.length)), U8(c.shortened)) << U8(c.name) << " " << c.length;

    // When even a short name would not fit, whole figure lines give way, the last first.
    const std::vector<std::u16string> wide = {std::u16string(60, u'1'), std::u16string(60, u'2')};
    EXPECT_EQ(JoinTip(u"LAN", wide, 127), u"LAN\r\n" + wide[0] + kCrLf + wide[1]);
    EXPECT_EQ(JoinTip(longName, wide, 127), ShortenName(longName, 65) + kCrLf + wide[0]);
    EXPECT_EQ(JoinTip(longName, {std::u16string(200, u'3')}, 127), ShortenName(longName, 127));
}

// Every tip of every shipped language stays within the shell's 127 characters with the longest
// names: with the longest figures a link meets (up to 1000 Gbit/s, amounts below 1 PB, rates below
// 1 TB/s, each at the width of "1,024.00") every figure line is there whole beside a name of at
// least 12 characters; with figures at the 64-bit limit no figure is cut either.
TEST_F(RatesTipTest, EveryTipOfEveryShippedLanguageFits) {
    Start();
    std::ifstream in(PV_SOURCE_DIR "/data/PvoLangs.ini", std::ios::binary);
    ASSERT_TRUE(in.good());
    LangTable().LoadFromBytes(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const std::vector<std::u16string> languages = LangTable().Names();
    ASSERT_GE(languages.size(), 11u);
    const TNumberFormat format;  // "," and ".": the widest of the usual separators

    TInterfaceEntry intf;
    intf.Key = u"{00000000-0000-0000-0000-000000000001}";
    intf.Alias = u"Ethernet" + std::u16string(kIfStringChars - 1 - 8 - 3, u'e') + u" #2";
    intf.Description = std::u16string(kIfStringChars - 1, u'd');
    intf.LinkState = kLinkUp;
    TInterfaceEntry all;
    all.Key = kAllIntfsKey;
    all.LinkState = kLinkUp;
    struct Figures {
        const char* what;
        std::uint64_t speed, amount, rate;
        bool allLines;  // every line is there beside a name of 12 characters or more
    } figures[] = {
        {"longest a link meets", 999999999999, 1048575ull << 30, 1048575ull << 20, true},
        {"at the 64-bit limit", kMaxCount, kMaxCount, kMaxRate, false},
    };
    for (const std::u16string& language : languages) {
        program->Opts()->Language = language;
        all.Alias = GetLangText(language, kTextAllInterfaces);
        all.Description = GetLangText(language, kTextAllInterfacesDescription);
        for (const Figures& f : figures)
            for (TInterfaceEntry* e : {&intf, &all})
                for (const bool rounded : {true, false})
                    for (const bool rates : {true, false}) {
                        program->Opts()->UseRound = rounded;
                        program->Opts()->ShowRates = rates;
                        e->LinkSpeed = f.speed;
                        e->SentUnicast = e->RecvUnicast = f.amount;
                        e->SentRate = e->RecvRate = f.rate;
                        const std::u16string tip = program->Display()->IntfHint(*e, format);
                        const std::string where = U8(language) + ", " + f.what + (e == &all ? ", all" : ", interface") +
                                                  (rounded ? ", rounded" : ", exact") + (rates ? ", rates" : "");
                        EXPECT_LE(tip.size(), kMaxTipLength) << where;
                        const std::vector<std::u16string> lines = Lines(tip);
                        const std::u16string& name = e == &all ? IntfCaption(all) : intf.Alias;
                        EXPECT_TRUE(lines[0] == name || (lines[0].size() >= (f.allLines ? kMinTipNameLength : 1) &&
                                                         lines[0] == ShortenName(name, lines[0].size())))
                            << where << ": " << U8(lines[0]);
                        // Each figure appears whole, in the form the options ask for or rounded.
                        const auto whole = [&](const std::u16string& line, const std::u16string& exact,
                                               const std::u16string& roundedText) {
                            return line.find(roundedText) != std::u16string::npos ||
                                   (!rounded && line.find(exact) != std::u16string::npos);
                        };
                        const std::u16string bytes = GetLangText(language, kTextBytes);
                        std::size_t at = 1;
                        const std::size_t expected = 1 + (e == &all ? 0 : 1) + 2 + (rates ? 1 : 0);
                        if (f.allLines) {
                            ASSERT_EQ(lines.size(), expected) << where;
                            // Exact amounts fit beside the name; with the rates too they may be
                            // shown rounded.
                            if (!rounded && !rates) {
                                EXPECT_NE(tip.find(GroupDigits(f.amount) + u' ' + bytes), std::u16string::npos)
                                    << where << ": the exact amounts, as asked";
                            }
                        }
                        if (e != &all && lines.size() == expected)
                            EXPECT_NE(lines[at++].find(FormatSpeed(language, f.speed, format)), std::u16string::npos) << where;
                        for (int amount = 0; amount < 2 && at < lines.size(); ++amount, ++at)
                            EXPECT_TRUE(whole(lines[at], GroupDigits(f.amount) + u' ' + bytes,
                                              FormatSize(language, f.amount, format)))
                                << where << ": " << U8(lines[at]);
                        if (rates && at < lines.size()) {
                            const std::u16string exact = FormatRate(language, f.rate, false, format);
                            const std::u16string roundedRate = FormatRate(language, f.rate, true, format);
                            EXPECT_TRUE(whole(lines[at], exact + u"  \u2191 " + exact,
                                              roundedRate + u"  \u2191 " + roundedRate))
                                << where << ": " << U8(lines[at]);
                        }
                    }
    }
}

}  // namespace
}  // namespace pv
