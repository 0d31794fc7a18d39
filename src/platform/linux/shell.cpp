// Shell requests on Linux. The program's requests are its links (the home page) and its network
// shortcuts (the connections folder, an adapter's status or properties, control-panel pages):
// a link opens with the user's default handler; every shortcut starts the desktop's network
// settings tool. Nothing ever goes through a shell.
#include "platform/linux/shell.h"

#include <gio/gio.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

#include "platform/linux/glib_handles.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/utf.h"

namespace pv {
namespace linuxsys {
namespace {

constexpr char16_t kSystemProgramsFolder[] = u"/usr/bin";

constexpr char kDesktopVariable[] = "XDG_CURRENT_DESKTOP";
constexpr char16_t kMessageCaption[] = u"Pulsivo";

struct TDesktopTool {
    std::string_view Desktop;
    TNetworkTool Tool;
};

const std::array<TDesktopTool, 6>& DesktopTools() {
    static const TNetworkTool gnome{{"gnome-control-center", "network"}, "gnome-control-center"};
    static const std::array<TDesktopTool, 6> tools{{
        {"GNOME", gnome},
        {"Unity", gnome},
        {"Budgie", gnome},
        {"KDE", {{"systemsettings", "kcm_networkmanagement"}, "systemsettings"}},
        {"Cinnamon", {{"cinnamon-settings", "network"}, "cinnamon-control-center"}},
        {"X-Cinnamon", {{"cinnamon-settings", "network"}, "cinnamon-control-center"}},
    }};
    return tools;
}

const TNetworkTool& OtherDesktopsTool() {
    static const TNetworkTool tool{{"nm-connection-editor"}, "network-manager-gnome"};
    return tool;
}

constexpr std::array<std::u16string_view, 3> kLinkSchemes{u"http://", u"https://", u"mailto:"};

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char16_t a, char16_t b) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        return lower(a) == lower(b);
    });
}

// The link with its scheme in lower case; empty when it holds a control character.
std::string LinkUri(std::u16string_view file) {
    std::u16string uri(file);
    bool inScheme = true;
    for (char16_t& c : uri) {
        if (c < 0x20 || c == 0x7F) return {};
        if (c == u':') inScheme = false;
        if (inScheme && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return Utf16ToUtf8(uri);
}

// In the started program, before it runs: every signal unblocked (a thread of ours may block some).
void UnblockSignals(gpointer) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<gchar*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<gchar*>(arg.c_str()));
    pointers.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the program itself; descriptors are closed.
    GError* raw = nullptr;
    const gboolean started = g_spawn_async(nullptr, pointers.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL,
                                           UnblockSignals, nullptr, nullptr, &raw);
    const glib::TError error(raw);
    return started != FALSE;
}

bool OpenWithDefaultHandler(const std::string& uri) {
    GError* raw = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
    const glib::TError error(raw);
    return opened != FALSE;
}

std::mutex HooksMutex;
TLauncher Launcher;
TUriOpener UriOpener;

TLauncher CurrentLauncher() {
    std::lock_guard<std::mutex> lock(HooksMutex);
    return Launcher ? Launcher : TLauncher(SpawnDetached);
}

TUriOpener CurrentUriOpener() {
    std::lock_guard<std::mutex> lock(HooksMutex);
    return UriOpener ? UriOpener : TUriOpener(OpenWithDefaultHandler);
}

void StartNetworkTool(WindowHandle owner) {
    const char* desktops = std::getenv(kDesktopVariable);
    TNetworkTool tool = NetworkToolFor(desktops != nullptr ? desktops : "");
    const glib::TString path(g_find_program_in_path(tool.Argv.front().c_str()));
    if (!path) {
        const std::u16string text = u"The network settings cannot be opened: " + Utf8ToUtf16(tool.Argv.front()) +
                                    u" is not installed. The package " + Utf8ToUtf16(tool.Package) + u" brings it.";
        MessageBoxes().Show(owner, text, kMessageCaption, mb::kIconInformation);
        return;
    }
    tool.Argv.front() = path.get();
    CurrentLauncher()(tool.Argv);  // a failure is the system's and is not reported
}

class LinuxShell : public IShell {
public:
    void Execute(const TShellRequest& request) override {
        if (IsWebOrMailLink(request.File)) {
            const std::string uri = LinkUri(request.File);
            if (!uri.empty()) CurrentUriOpener()(uri);
            return;
        }
        StartNetworkTool(request.Owner);
    }
    // The folder of the system's own programs. The program asks for it to name the control panel
    // by its full path; Execute maps such a request to the desktop's network tool and never starts
    // a program from this folder by the request's name.
    std::u16string SystemFolder() override { return kSystemProgramsFolder; }
};

}  // namespace

void SetLauncher(TLauncher launcher) {
    std::lock_guard<std::mutex> lock(HooksMutex);
    Launcher = std::move(launcher);
}

void SetUriOpener(TUriOpener opener) {
    std::lock_guard<std::mutex> lock(HooksMutex);
    UriOpener = std::move(opener);
}

TNetworkTool NetworkToolFor(std::string_view currentDesktops) {
    while (true) {
        const std::size_t colon = currentDesktops.find(':');
        const std::string_view name = currentDesktops.substr(0, colon);
        for (const TDesktopTool& known : DesktopTools()) {
            if (name.size() == known.Desktop.size() &&
                g_ascii_strncasecmp(name.data(), known.Desktop.data(), name.size()) == 0)
                return known.Tool;
        }
        if (colon == std::string_view::npos) return OtherDesktopsTool();
        currentDesktops.remove_prefix(colon + 1);
    }
}

bool IsWebOrMailLink(std::u16string_view file) {
    return std::any_of(kLinkSchemes.begin(), kLinkSchemes.end(),
                       [file](std::u16string_view scheme) { return StartsWithIgnoringCase(file, scheme); });
}

}  // namespace linuxsys

template <> IShell& DefaultService<IShell>() {
    static linuxsys::LinuxShell s;
    return s;
}

}  // namespace pv
