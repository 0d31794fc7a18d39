// Pulsivo.exe started and driven from another process, as a user or the session would.
#include "e2e/driver.h"

namespace pv::e2e {
namespace {

// Adds nothing to PulsivoTest; the tests below differ only in the arguments they start the program
// with and the messages they send it.
class Lifecycle : public PulsivoTest {};

TEST_F(Lifecycle, TraySwitchAnywhereStartsHidden) {
    // The three cases put "/tray" first, after another word and between two words, so the switch
    // counts wherever it stands as a whole word.
    for (const wchar_t* args : {L"/tray", L"--x /tray", L"one /tray two"}) {
        Pulsivo p(args);
        ASSERT_TRUE(p.WaitForWindow()) << "no main window for " << Narrow(args);
        Sleep(700);  // past the first tick
        EXPECT_FALSE(::IsWindowVisible(p.Window())) << Narrow(args);
        ASSERT_TRUE(Settle(p.Window()));
        EXPECT_EQ(::GetWindow(p.Window(), GW_CHILD), nullptr) << "a window never shown has no controls yet";
        // Nor what only the controls and pictures once needed.
        for (const wchar_t* dll : {L"comctl32.dll", L"windowscodecs.dll", L"dwmapi.dll"})
            EXPECT_FALSE(ProcessHasModule(p.ProcessId(), dll)) << Narrow(dll) << " " << Narrow(args);
        // This check covers the module check itself: if the module list could not be read, every
        // EXPECT_FALSE above would pass without proving anything.
        EXPECT_TRUE(ProcessHasModule(p.ProcessId(), L"winmm.dll")) << "the module list is read";
        EXPECT_TRUE(p.Running());
        p.Exit();
    }
}

TEST_F(Lifecycle, WithoutExactTraySwitchTheWindowShows) {
    // The switch must match case and length exactly, so "/TRAY" and "/tray2" show the window just
    // as an empty command line does.
    for (const wchar_t* args : {L"", L"/TRAY", L"/tray2"}) {
        Pulsivo p(args);
        ASSERT_TRUE(p.WaitForWindow()) << Narrow(args);
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(p.Window()) != FALSE; }, 5000)) << Narrow(args);
        p.Exit();
    }
}

TEST_F(Lifecycle, SecondInstanceShowsMessageAndEndsFirstUntouched) {
    Pulsivo first(L"/tray");
    ASSERT_TRUE(first.WaitForWindow());
    HWND firstWindow = first.Window();

    // Also started with "/tray", so the only thing that differs from the first instance is that
    // one already runs.
    Pulsivo second(L"/tray");
    // The second instance shows its information box (no owner) and waits for it to be closed.
    HWND box = WaitForMessageBox(second.ProcessId(), 10000);
    ASSERT_NE(box, nullptr) << "no message box from the second instance";
    EXPECT_EQ(FindMainWindow(second.ProcessId()), nullptr) << "the second instance has no main window";
    DismissMessageBox(box);
    EXPECT_TRUE(second.WaitForExit(10000));
    EXPECT_TRUE(first.Running());
    // Getting the same handle shows that the first instance's window was neither destroyed nor
    // replaced while the second one came and went.
    EXPECT_EQ(FindMainWindow(first.ProcessId()), firstWindow);
    first.Exit();
}

TEST_F(Lifecycle, CloseAndMinimiseOnlyHide) {
    // Each case is one way a user closes or minimises the window; every case must only hide it.
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wParam;
    };
    for (Case c : {Case{"WM_CLOSE", WM_CLOSE, 0}, Case{"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE},
                   Case{"SC_MINIMIZE", WM_SYSCOMMAND, SC_MINIMIZE}}) {
        Pulsivo p(L"");
        ASSERT_TRUE(p.WaitForWindow()) << c.what;
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(p.Window()) != FALSE; }, 5000)) << c.what;
        ::PostMessageW(p.Window(), c.msg, c.wParam, 0);
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(p.Window()) == FALSE; }, 5000)) << c.what;
        // The pause gives a late quit or destroy time to happen, so that the checks below cannot
        // pass just because they ran too soon.
        Sleep(300);
        EXPECT_TRUE(p.Running()) << c.what;
        EXPECT_TRUE(::IsWindow(p.Window())) << c.what;
        p.Exit();
    }
}

TEST_F(Lifecycle, ExitMenuItemEndsTheProcess) {
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    // Checking that the options file is absent first shows that the file found after exit was
    // written by this exit.
    EXPECT_FALSE(FileExists(OptsFile()));
    ::PostMessageW(p.Window(), WM_COMMAND, kExitCommand, 0);
    EXPECT_TRUE(p.WaitForExit(10000));
    EXPECT_EQ(p.ExitCode(), 0u);
    EXPECT_TRUE(FileExists(OptsFile())) << "the options are written at exit";
    EXPECT_EQ(FindMainWindow(p.ProcessId()), nullptr);
}

TEST_F(Lifecycle, SessionEndEndsTheProcess) {
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    Sleep(500);
    DWORD_PTR answer = 0;
    // SendMessageTimeoutW returns 0 on a timeout or failure; an answer of 1 means the program lets
    // the session end.
    ASSERT_NE(::SendMessageTimeoutW(p.Window(), WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
    EXPECT_EQ(answer, 1u) << "the session may end";
    EXPECT_FALSE(FileExists(OptsFile()));
    ::SendMessageTimeoutW(p.Window(), WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    // The settings are written before the answer: the session may end the process right after it.
    EXPECT_TRUE(FileExists(OptsFile()));
    EXPECT_TRUE(p.WaitForExit(10000));
}

TEST_F(Lifecycle, MessageFromAnotherProcessOpensTheSettingsWindow) {
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    Sleep(500);
    ASSERT_FALSE(::IsWindowVisible(p.Window()));
    // The first request shows a hidden window; the second, further down, checks that a window
    // already shown is not moved.
    p.ShowViaMessage();
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(p.Window()) != FALSE; }, 5000)) << "shown from hidden";
    EXPECT_TRUE(WaitForControls(p.Window())) << "with its controls";
    EXPECT_TRUE(ProcessHasModule(p.ProcessId(), L"comctl32.dll")) << "and the common controls they need";
    // The position is taken before the second request, so its left and top can be compared after
    // it.
    RECT before{};
    ::GetWindowRect(p.Window(), &before);
    p.ShowViaMessage();
    Sleep(500);
    RECT after{};
    ::GetWindowRect(p.Window(), &after);
    EXPECT_TRUE(::IsWindowVisible(p.Window())) << "still shown";
    EXPECT_EQ(before.left, after.left) << "an open window keeps its place";
    EXPECT_EQ(before.top, after.top);
    p.Exit();
}

TEST_F(Lifecycle, FirstStartWritesTheLogOnStartValue) {
    // No log-on value may exist beforehand, so whatever is read after the start was written by
    // this instance.
    ASSERT_EQ(RunValue(), L"<none>");
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    // The path is quoted, so a folder with spaces still makes one argument, followed by "/tray"
    // for a hidden start.
    EXPECT_EQ(RunValue(), L"\"" + ExeDir() + L"Pulsivo.exe\" /tray");
    p.Exit();
}

TEST_F(Lifecycle, AnExistingLogOnValueIsLeftAsItIs) {
    const std::wstring old = L"\"C:\\Elsewhere\\Pulsivo.exe\" /tray";
    // The size counts the terminating null: 32 characters give (32 + 1) * 2 = 66 bytes.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Pulsivo", REG_SZ, old.c_str(),
                                static_cast<DWORD>((old.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    Pulsivo p(L"/tray");
    ASSERT_TRUE(p.WaitForWindow());
    // The value pointing at another folder is still there unchanged after the start.
    EXPECT_EQ(RunValue(), old);
    p.Exit();
}

}  // namespace
}  // namespace pv::e2e
