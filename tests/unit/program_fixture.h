#pragma once
// The program started in memory with two icon sets and a language, for the tests of the settings
// window and the context menu. Interfaces are added from table rows; the view records what the
// window would show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "fakes/fake_dir_list.h"
#include "fakes/fake_files.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_tray.h"
#include "netmon/interface_table.h"
#include "platform/errors.h"
#include "platform/taskbar.h"
#include "platform/types.h"
#include "settings/language_table.h"
#include "base/data_folder.h"
#include "unit/program_table.h"
#include "unit/reported_errors.h"
#include "unit/test_png_writer.h"

namespace pv::test {

inline constexpr char16_t kUiSets[] = u"/opt/pulsivo/IconSets/";
inline constexpr char16_t kUiLocal[] = u"C:\\Users\\me\\AppData\\Local";
inline constexpr char16_t kUiIntfsFile[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo\\PvoIntfs.ini";
inline constexpr char16_t kUiOptsFile[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo\\PvoOpts.ini";

// One 1920 x 1080 monitor with the cursor on it, an empty disk with the user's local application
// data folder, and the main window 482 x 335 at the origin.
inline void SetUpDesktop(fake::FakeMainWindowView& view) {
    fake::ResetMachine(kUiLocal);
    fake::Screens().cursor = {100, 100};
    view.bounds = {0, 0, 482, 335};
    fake::Screens().windowRect = view.bounds;
}

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetMachine(kUiLocal, kUiSets);
        fake::Screens().cursor = {1800, 1060};
        fake::Screens().windowRect = view.bounds;
        CollectReportedErrors();
        LangTable().LoadFromText(
            u"[English]\n2=Settings\n3=All interfaces\n4=Sum\n5=OK\n6=Cancel\n7=Apply\n8=Interface\n9=Show icon\n"
            u"10=Icons\n11=Version\n15=Status\n16=Properties\n17=Network connections\n18=Sharing centre\n"
            u"19=Exit\n27=Interfaces\n42=Always\n43=Only\n44=Internet pictures\n47=Firewall\n");
    }
    void TearDown() override {
        program.reset();
        FreeLangTable();
        SetErrorHandler(nullptr);
        fake::ResetAllFakes();
    }

    // An icon set folder with the pictures 001..006 given by number.
    static void AddSet(const std::u16string& name, std::vector<int> files = {1, 2, 3, 4, 5, 6}) {
        fake::Dirs().AddFolder(kUiSets + name);
        for (int n : files) {
            const std::u16string file = kUiSets + name + u"/00" + static_cast<char16_t>(u'0' + n) + u".png";
            fake::Dirs().AddFile(file, SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(n * 10)));
        }
    }
    // The set's pictures for a light taskbar, in its "light" folder: file n is blue 100 + n * 10.
    static void AddLightPictures(const std::u16string& name, std::vector<int> files) {
        for (int n : files) {
            const std::u16string file = kUiSets + name + u"/light/00" + static_cast<char16_t>(u'0' + n) + u".png";
            fake::Dirs().AddFile(file, SolidPng(16, 16, 0xFF000000u | static_cast<std::uint32_t>(100 + n * 10)));
        }
    }
    // Tells the program that the taskbar's colour mode is now the one given.
    void SwitchTaskbarMode(bool light) {
        fake::TaskbarFake().light = light;
        program->FollowTaskbar();
    }
    // The table the program's next pass samples.
    void SetTable(std::vector<TMibIfRow2> rows) { SetProgramTable(program.get(), std::move(rows)); }
    TProgram& Start() {
        program = std::make_unique<TProgram>(view);
        program->Initialise();
        EXPECT_FALSE(program->Terminated());
        return *program;
    }
    // Adds an interface entry as discovery would, and refills the window's list as the list's
    // change handler does.
    TInterfaceEntry& AddIntf(std::uint32_t n, std::u16string alias, std::u16string description = u"Adapter",
                      bool linkUp = true) {
        TMibIfRow2 row = fake::MakeRow(n, std::move(alias), std::move(description));
        if (!linkUp) row.OperStatus = 2;
        TInterfaceEntry* e = program->Intfs()->AddIntf(row);
        program->Settings()->FillInterfaceList();
        return *e;
    }
    TInterfaceEntry& Entry(int index) const { return *program->Intfs()->ByIndex(index); }
    // The tray icon the program keeps for an entry (every entry has one).
    TTrayIcon& IconOf(const TInterfaceEntry& entry) const {
        TTrayIcon* icon = program->Display()->TrayIconOf(entry);
        if (icon == nullptr) ADD_FAILURE() << "an entry without its tray icon";
        return *icon;
    }
    const TSettingsControls& Shown() const { return view.controls; }
    std::vector<TShellRequest>& Requests() { return fake::ShellRequests().requests; }
    std::string IntfsFile() {
        auto it = fake::Disk().files.find(kUiIntfsFile);
        return it == fake::Disk().files.end() ? std::string() : it->second;
    }

    fake::FakeMainWindowView view;
    std::unique_ptr<TProgram> program;
};

}  // namespace pv::test
