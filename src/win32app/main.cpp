// Process entry of Pulsivo.exe: GUI subsystem, no console, COM single-threaded apartment.
#include <windows.h>

#include <cstdlib>

#include "app/process_setup.h"
#include "app/program.h"
#include "platform/errors.h"
#include "platform/win32/application.h"
#include "platform/win32/com.h"
#include "platform/win32/system_dll.h"
#include "platform/win32/window_watch.h"
#include "platform/win32/wstr.h"
#include "win32app/main_window.h"

namespace {

// The application-wide error handler: an error box; the program goes on.
void ShowErrorBox(const std::u16string& message) noexcept {
    const std::u16string title = pv::win32::TheApplication().Title();
    ::MessageBoxW(nullptr, pv::win32::W(message), pv::win32::W(title), MB_OK | MB_ICONERROR);
}

int Run() {
    using namespace pv;
    using namespace pv::win32;

    SetUpProcessWide();  // before the program exists
    // COM and the common controls are loaded when first needed (the connectivity manager, the
    // settings window's controls): the first tray icon does not wait for them. The main thread's apartment
    // is single-threaded, entered with its first COM object.
    {
        // The owner window comes with the main window, once the clock runs.
        MainWindow window([] {
            TheApplication().CreateOwnerWindow();
            return reinterpret_cast<HWND>(TheApplication().OwnerWindow());
        });
        TProgram program(window);
        window.Attach(&program);
        // Before the program's first window: from then on no window of this thread is destroyed by
        // a close request, and every one of them passes news of the taskbar on.
        ThreadWindowWatch watch({.CloseRequested = [&program] { program.CloseRequested(); },
                                 .TaskbarMayHaveChanged = [&program] { program.FollowTaskbar(); }});

        const bool started = program.Start();
        if (started) MainWindow::RunMessageLoop(window.Hwnd());
        program.ShutDown();
        window.Destroy();
    }
    LeaveEnteredApartment();  // every COM object is released by now
    TheApplication().DestroyOwnerWindow();
    TearDownProcessWide();
    return 0;
}

}  // namespace

// The runtime's default handler for an exception nobody catches prints the exception's demangled type
// to the standard error stream, which a GUI-subsystem process does not have, and then aborts. This one
// aborts without the print: the same outcome, without linking the C++ demangler and the C runtime's
// printf into the executable (about 80 kB of image that Wine copies into every process's memory).
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    pv::win32::RestrictDllSearchToSystem32();
    pv::SetErrorHandler(ShowErrorBox);
    return Run();
}
