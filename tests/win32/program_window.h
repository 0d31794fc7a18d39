#pragma once
// The program with its real window, started as the program starts it, with the icon sets and the
// language file shipped beside the test program.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/program.h"
#include "netmon/interface_table.h"
#include "platform/win32/application.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"
#include "platform/win32/window_watch.h"
#include "settings/language_table.h"
#include "tray/tray_icon.h"
#include "win32app/main_window.h"

namespace pv::test {

// Creates the program with its real window over the application's owner window, as the program
// does at start, and checks that it came up with the shipped icon sets. The clock the program
// starts is stopped unless `clock` is set: such tests drive the ticks themselves, with rows of
// their own that a tick over the real interface table would take away.
inline void CreateProgramWindow(std::unique_ptr<win32::MainWindow>& window, std::unique_ptr<TProgram>& program,
                                bool clock = false) {
    window = std::make_unique<win32::MainWindow>(reinterpret_cast<HWND>(win32::TheApplication().OwnerWindow()));
    program = std::make_unique<TProgram>(*window);
    window->Attach(program.get());
    program->Initialise();
    ASSERT_FALSE(program->Terminated());
    if (!clock) program->Timer()->SetEnabled(false);
    ASSERT_GT(program->Sets()->Count(), 0) << "the shipped icon sets are beside the test program";
}

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Ok());  // the icon sets' pictures are decoded through COM
        RegisterTaskbarCreatedMessage();
        LoadLangTable();
        // As the program does: every window of the thread, its owner included, follows the rules
        // of the watch from before the program's first window.
        watch.emplace(win32::WindowWatchHandlers{.CloseRequested = [this] { if (program) program->CloseRequested(); },
                                                 .TaskbarMayHaveChanged = [this] { if (program) program->FollowTaskbar(); }});
        win32::TheApplication().CreateOwnerWindow();
        CreateProgramWindow(window, program);
    }
    void TearDown() override {
        if (program) program->ShutDown();
        program.reset();
        window.reset();
        watch.reset();
        FreeLangTable();
    }

    win32::ComScope com{COINIT_APARTMENTTHREADED};
    std::unique_ptr<win32::MainWindow> window;
    std::unique_ptr<TProgram> program;
    std::optional<win32::ThreadWindowWatch> watch;
};

}  // namespace pv::test
