// Entry of the Linux program: the command line, one instance per session, and the program on
// GLib's main loop, with the session's events (signals, the session bus, logind) as its calls.
#include <glib.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "app/process_setup.h"
#include "app/program.h"
#include "linuxapp/command_line.h"
#include "linuxapp/panel_menus.h"
#include "linuxapp/panel_view.h"
#include "linuxapp/session_events.h"
#include "linuxapp/single_instance.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "platform/linux/application.h"
#include "platform/linux/desktop_scheme.h"
#include "platform/linux/glib_handles.h"
#include "platform/linux/hidden_windows.h"
#include "platform/linux/message_box.h"
#include "platform/linux/notifications.h"
#include "platform/linux/panel_items.h"
#include "platform/utf.h"

namespace {

using namespace pv;
using namespace pv::linuxapp;

// The application-wide error handler: one line on standard error, and on the screen as Windows
// shows its error box: over the settings window while it shows, else as a notification. The
// program goes on.
void ReportError(const std::u16string& message) noexcept {
    try {
        std::string line = Utf16ToUtf8(message);
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "pulsivo: %s\n", line.c_str());
        const std::u16string title = App().Title();
        if (!linuxsys::ShowInMessageDialog(message, title, mb::kIconError))
            linuxsys::ShowNotification(title, message, linuxsys::TNotificationKind::Error, 0);
    } catch (...) {
        std::fputs("pulsivo: error\n", stderr);
    }
}

// The interface key of a shown icon, by the icon's number: the panel item's Id is made from it.
std::u16string KeyOfIcon(const TProgram& program, std::uint32_t iconId) {
    TInterfaceList* intfs = program.Intfs();
    TTrayDisplay* display = program.Display();
    if (intfs == nullptr || display == nullptr) return {};
    int i = 0;
    TInterfaceEntry* e = nullptr;
    while (intfs->Next(i, e)) {
        const TTrayIcon* icon = display->TrayIconOf(*e);
        if (icon != nullptr && icon->NotifyData().ID == iconId) return e->Key;
    }
    return {};
}

// The signals that end the program. They are held back from the start until the program listens
// for them (then they arrive on its main loop): one that comes during the start-up still ends it
// in order. Threads made meanwhile keep them held back: they reach the main thread.
void HoldEndSignals(bool hold) {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endSignals, s);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &endSignals, nullptr);
}

int Run(const TCommandLine& commandLine) {
    glib::TConnection bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) {
        std::fputs("pulsivo: no session bus (D-Bus) to show the icons on\n", stderr);
        return 1;
    }
    TInstanceHandlers instanceHandlers;
    TProgram* running = nullptr;
    TPanelView* shownView = nullptr;
    instanceHandlers.ShowSettings = [&running] {
        if (running != nullptr) running->ShowSettingsRequested();
    };
    instanceHandlers.SettingsVisible = [&shownView] { return shownView != nullptr && shownView->Visible(); };
    TSingleInstance instance(bus.get(), std::move(instanceHandlers));
    if (instance.Role() == TInstanceRole::Second) {
        RequestOwnerShowSettings(bus.get());
        return 0;
    }

    linuxsys::SetProgramArguments(commandLine.Arguments);
    SetUpProcessWide();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        TPanelView view(loop);
        TProgram program(view);
        view.Attach(&program);
        shownView = &view;
        view.SetOnVisibleChanged([&instance](bool) { instance.SettingsVisibilityChanged(); });
        TPanelMenus menus(program);
        // Message boxes go over the settings window while it shows.
        linuxsys::SetMessageDialog([&view](std::u16string_view text, std::u16string_view caption, std::uint32_t flags) {
            return view.ShowMessageInWindow(text, caption, flags);
        });
        // A panel that turns light or dark gives the icons their pictures for it at once; a
        // desktop that asks for dark windows or no longer does, the settings window its look.
        linuxsys::SetOnPanelSchemeChanged([&program] { program.FollowTaskbar(); });
        linuxsys::SetOnDesktopPreferenceChanged([&view] { view.SchemeChanged(); });
        linuxsys::SetUpPanel({.KeyOf = [&program](std::uint32_t id) { return KeyOfIcon(program, id); },
                              .Report = {},
                              .MenuOf = [&menus](std::uint32_t id) { return menus.MenuOf(id); },
                              .MenuChosen = [&menus](std::uint32_t id, const linuxsys::TMenuChoice& choice) {
                                  menus.Chosen(id, choice);
                              }});

        TSessionHandlers sessionHandlers;
        // The settings are written at once, also in the middle of anything: the main loop then ends
        // and the program is taken down in order. Each icon's own window hears of it too.
        sessionHandlers.End = [&program](TEndReason) {
            program.EndSession();
            linuxsys::BroadcastWindowEvent(HiddenWindowKind::TrayIcon, WindowEvent::SessionEnd(true));
        };
        sessionHandlers.Suspending = [&program] { program.Suspending(); };
        sessionHandlers.Resumed = [&program] { program.Resumed(); };
        TSessionEvents session(bus.get(), std::move(sessionHandlers));
        HoldEndSignals(false);

        const bool started = program.Start();
        running = &program;
        instance.Ready();
        if (started && !view.Ended()) g_main_loop_run(loop);
        instance.Ending();
        running = nullptr;
        program.ShutDown();
        linuxsys::SetMessageDialog({});
        linuxsys::StopFollowingPanelScheme();
        linuxsys::ClosePanel();
        shownView = nullptr;
    }
    g_main_loop_unref(loop);
    TearDownProcessWide();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    HoldEndSignals(true);
    const TCommandLine commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.Out.empty()) std::fputs(commandLine.Out.c_str(), stdout);
    if (!commandLine.Err.empty()) std::fputs(commandLine.Err.c_str(), stderr);
    if (commandLine.Action == TStartAction::Exit) return commandLine.ExitStatus;
    pv::SetErrorHandler(ReportError);
    try {
        return Run(commandLine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsivo: %s\n", e.what());
        return 1;
    }
}
