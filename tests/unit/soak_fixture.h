#pragma once
// A program on in-memory services for the activity tick: the texts the tips need, the
// interface-table functions bound and an empty table; the test adds icon sets, makes the program,
// sets the table and ticks. SoakTest, for long runs, adds two icon sets of 16-pixel pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "fakes/fake_dir_list.h"
#include "fakes/fake_files.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tray.h"
#include "netmon/interface_table.h"
#include "settings/language_table.h"
#include "timing/tick_timer.h"
#include "unit/program_table.h"
#include "unit/test_png_writer.h"

namespace pv::test {

inline constexpr char16_t kSoakSets[] = u"/opt/pulsivo/IconSets/";
inline constexpr char16_t kSoakLocal[] = u"C:\\Users\\me\\AppData\\Local";

// A small deterministic generator: the run is the same every time, so a failure can be replayed.
struct Lcg {
    std::uint64_t state;
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

class ProgramOnFakesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetMachine(kSoakLocal, kSoakSets);
        LangTable().LoadFromText(
            u"[English]\n3=All interfaces\n4=Summary\n28=Speed\n29=bit/s\n30=kbit/s\n31=Mbit/s\n32=Gbit/s\n"
            u"35=B\n36=KB\n37=MB\n38=GB\n39=TB\n45=Sent\n46=Received\n");
    }
    void TearDown() override {
        program.reset();
        FreeLangTable();
    }
    // The table the program's next pass samples.
    void SetTable(std::vector<TMibIfRow2> rows) { SetProgramTable(program.get(), std::move(rows)); }
    void Tick() { program->ActivityTick(*program->Timer()); }

    fake::FakeMainWindowView view;
    std::unique_ptr<TProgram> program;
};

class SoakTest : public ProgramOnFakesTest {
protected:
    void SetUp() override {
        ProgramOnFakesTest::SetUp();
        for (const char16_t* name : {u"Default1", u"Default2"}) {
            const std::u16string folder = std::u16string(kSoakSets) + name;
            fake::Dirs().AddFolder(folder);
            for (int n = 1; n <= 6; ++n)
                fake::Dirs().AddFile(folder + u"/00" + static_cast<char16_t>(u'0' + n) + u".png",
                                     test::SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(n)));
        }
    }
    int VisibleIcons() const {
        int n = 0;
        for (int i = 0; i < program->Intfs()->Count(); ++i) n += program->Display()->TrayIconOf(*program->Intfs()->ByIndex(i))->Visible() ? 1 : 0;
        return n;
    }
};

}  // namespace pv::test
