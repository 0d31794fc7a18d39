// A long run of the activity tick over an interface table that keeps changing: interfaces come and
// go, appear twice, lose their link and count traffic, while icons are switched on and off. The
// list, the tray, the icons and the settings file must stay in step with the table the whole time,
// and nothing may be left over once the table is empty again or the program is gone (LeakSanitizer
// checks the heap at the end of the process).
#include "unit/soak_fixture.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace pv {
namespace {

using test::kSoakLocal;
using test::Lcg;
using test::SoakTest;

constexpr int kPasses = 100000;
constexpr std::uint32_t kSlots = 24;  // interface numbers in play

TEST_F(SoakTest, ChangingTableForAHundredThousandPassesLeavesNothingBehind) {
    const std::size_t iconsBeforeForm = fake::IconStore().Live();
    program = std::make_unique<TProgram>(view);
    program->Initialise();
    ASSERT_FALSE(program->Terminated());
    Tick();
    ASSERT_EQ(program->Intfs()->Count(), 1) << "the all-interfaces entry alone";
    const std::size_t iconsIdle = fake::IconStore().Live();
    const std::size_t picturesIdle = program->Sets()->PictureCount();
    const int windowsIdle = fake::Windows().Count(HiddenWindowKind::TrayIcon);

    struct Slot {
        bool present = false;
        bool twice = false;  // the table lists the interface a second time
        TMibIfRow2 row;
    };
    std::vector<Slot> slots(kSlots + 1);
    for (std::uint32_t n = 1; n <= kSlots; ++n)
        slots[n].row = fake::MakeRow(n, u"if" + std::u16string(1, static_cast<char16_t>(u'A' + n)), u"Adapter");
    Lcg rng{0x5EED};
    std::uint64_t seenEntries = 0;

    for (int pass = 1; pass <= kPasses; ++pass) {
        // Every pass counts traffic on a few interfaces; every few passes the table's shape changes.
        for (int k = 0; k < 3; ++k) {
            Slot& s = slots[1 + rng.Below(kSlots)];
            s.row.InUcastOctets += rng.Below(3000);
            s.row.OutUcastOctets += rng.Below(2000);
        }
        if (rng.Below(4) == 0) {
            Slot& s = slots[1 + rng.Below(kSlots)];
            switch (rng.Below(6)) {
                case 0:
                case 1: s.present = !s.present; break;
                case 2: s.twice = !s.twice; break;
                case 3: s.row.OperStatus = s.row.OperStatus == kIfOperStatusUp ? 2 : kIfOperStatusUp; break;
                case 4: s.row.ReceiveLinkSpeed = 1000ull * (1 + rng.Below(1000000)); break;
                default: s.row.InUcastOctets = 0; break;  // counters restart (a driver reload)
            }
        }
        std::vector<TMibIfRow2> rows;
        std::set<std::uint32_t> present;
        for (std::uint32_t n = 1; n <= kSlots; ++n) {
            if (!slots[n].present) continue;
            rows.push_back(slots[n].row);
            if (slots[n].twice) rows.push_back(slots[n].row);
            present.insert(n);
        }
        SetTable(std::move(rows));
        Tick();

        // The user switches icons on and off now and then, as the settings window does.
        if (rng.Below(50) == 0 && program->Intfs()->Count() > 1) {
            TInterfaceEntry* e = program->Intfs()->ByIndex(static_cast<int>(rng.Below(static_cast<std::uint32_t>(program->Intfs()->Count()))));
            e->OwnIcon = !e->OwnIcon;
            e->InetIcon = rng.Below(2) == 0;
            e->IconSet = rng.Below(2) == 0 ? u"Default1" : u"Default2";
            program->Display()->RefreshIconVisibility();
        }

        ASSERT_EQ(program->Intfs()->Count(), static_cast<int>(present.size()) + 1)
            << "one entry per present interface (duplicates folded), pass " << pass;
        seenEntries += present.size();
        if (pass % 1000 == 0) {
            ASSERT_EQ(static_cast<int>(fake::Shell().shown.size()), VisibleIcons()) << "pass " << pass;
            ASSERT_GE(VisibleIcons(), 1) << "some icon is always in the tray, pass " << pass;
            ASSERT_EQ(fake::IconStore().invalidDestroys, 0) << "pass " << pass;
            // The fakes' own records of every call grow with the run; they are not the program's.
            fake::Shell().requests.clear();
            fake::Disk().log.clear();
        }
    }
    EXPECT_GT(seenEntries, static_cast<std::uint64_t>(kPasses)) << "the run had interfaces most of the time";

    // Everything goes away again: the same icons and windows as with an empty table at the start.
    SetTable({});
    Tick();
    Tick();
    EXPECT_EQ(program->Intfs()->Count(), 1);
    // The catalogue keeps each picture it made (at most every picture of every set at the one size).
    const std::size_t pictures = program->Sets()->PictureCount();
    EXPECT_LE(pictures, static_cast<std::size_t>(kPictureKindCount * program->Sets()->Count()));
    EXPECT_EQ(fake::IconStore().Live() - pictures, iconsIdle - picturesIdle)
        << "icons of vanished interfaces are destroyed";
    EXPECT_EQ(fake::Windows().Count(HiddenWindowKind::TrayIcon), windowsIdle)
        << "hidden windows of vanished icons are destroyed";
    EXPECT_EQ(fake::Shell().shown.size(), 1u);
    EXPECT_TRUE(fake::Disk().FileExists(std::u16string(kSoakLocal) + u"\\Pulsivo\\PvoIntfs.ini"));

    program->ShutDown();
    program.reset();
    EXPECT_TRUE(fake::Shell().shown.empty()) << "every icon left the tray";
    EXPECT_EQ(fake::Windows().Count(HiddenWindowKind::TrayIcon), 0);
    EXPECT_EQ(fake::IconStore().Live(), iconsBeforeForm);
    EXPECT_EQ(fake::IconStore().invalidDestroys, 0);
}

}  // namespace
}  // namespace pv
