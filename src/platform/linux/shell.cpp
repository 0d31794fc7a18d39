// Shell requests on Linux. The program's requests are its links (the home page) and its network
// shortcuts (the connections folder, an adapter's status or properties, control-panel pages):
// a link opens with the user's default handler; every shortcut starts the desktop's network
// settings tool. Where that is NetworkManager's connection editor and the shortcut names one
// adapter, the editor opens the connection NetworkManager has on that interface. Nothing ever goes
// through a shell.
#include "platform/linux/shell.h"

#include <gio/gio.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/if_table.h"
#include "platform/linux/glib_handles.h"
#include "platform/linux/link_names.h"
#include "platform/linux/network_manager.h"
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

// The connection editor's option that opens one connection, by its UUID.
constexpr char kEditOption[] = "--edit";
// The shell's network connections folder, the last folder of an adapter's shortcut, and the mark
// an item of it begins with.
constexpr std::u16string_view kConnectionsFolderItem = u"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}";
constexpr std::u16string_view kShellItemMark = u"::";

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

// The name of the link with the key in the system's link table, read now.
std::string SystemLinkName(std::u16string_view key) {
    std::vector<linuxnet::TNamedLink> links;
    if (!linuxnet::SystemLinkNames()->Read(links)) return {};
    for (const linuxnet::TNamedLink& link : links) {
        const std::u16string linkKey = GuidToString(link.Key);
        if (linkKey.size() == key.size() && StartsWithIgnoringCase(linkKey, key)) return link.Name;
    }
    return {};
}

std::mutex HooksMutex;
TLauncher Launcher;
TUriOpener UriOpener;
TLinkNameLookup LinkNameLookup;

TLauncher CurrentLauncher() {
    std::lock_guard<std::mutex> lock(HooksMutex);
    return Launcher ? Launcher : TLauncher(SpawnDetached);
}

TUriOpener CurrentUriOpener() {
    std::lock_guard<std::mutex> lock(HooksMutex);
    return UriOpener ? UriOpener : TUriOpener(OpenWithDefaultHandler);
}

TLinkNameLookup CurrentLinkNameLookup() {
    std::lock_guard<std::mutex> lock(HooksMutex);
    return LinkNameLookup ? LinkNameLookup : TLinkNameLookup(SystemLinkName);
}

// The UUID of the connection on the adapter the shortcut names; empty when it names none, or
// NetworkManager has no connection for it (or is not there).
std::string ShortcutConnection(std::u16string_view file) {
    const std::u16string key = ShortcutInterfaceKey(file);
    if (key.empty()) return {};
    const std::string name = CurrentLinkNameLookup()(key);
    if (name.empty()) return {};
    const glib::TConnection systemBus = linuxnet::ConnectToSystemBus();
    return linuxnet::ConnectionUuidOf(systemBus.get(), name, kConnectionQueryTimeoutMs);
}

void StartNetworkTool(const TShellRequest& request) {
    const char* desktops = std::getenv(kDesktopVariable);
    TNetworkTool tool = NetworkToolFor(desktops != nullptr ? desktops : "");
    const WindowHandle owner = request.Owner;
    const glib::TString path(g_find_program_in_path(tool.Argv.front().c_str()));
    if (!path) {
        const std::u16string text = u"The network settings cannot be opened: " + Utf8ToUtf16(tool.Argv.front()) +
                                    u" is not installed. The package " + Utf8ToUtf16(tool.Package) + u" brings it.";
        MessageBoxes().Show(owner, text, kMessageCaption, mb::kIconInformation);
        return;
    }
    if (tool == OtherDesktopsTool()) {
        // Checked once more where it goes into the argument vector: only a UUID ever follows the option.
        const std::string uuid = ShortcutConnection(request.File);
        if (linuxnet::IsUuidText(uuid)) tool.Argv.insert(tool.Argv.end(), {kEditOption, uuid});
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
        StartNetworkTool(request);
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

void SetLinkNameLookup(TLinkNameLookup lookup) {
    std::lock_guard<std::mutex> lock(HooksMutex);
    LinkNameLookup = std::move(lookup);
}

std::u16string ShortcutInterfaceKey(std::u16string_view file) {
    const std::size_t delimiter = file.rfind(u'\\');
    if (delimiter == std::u16string_view::npos) return {};
    std::u16string_view item = file.substr(delimiter + 1);
    const std::u16string_view folder = file.substr(0, delimiter);
    if (folder.size() < kConnectionsFolderItem.size() ||
        !StartsWithIgnoringCase(folder.substr(folder.size() - kConnectionsFolderItem.size()), kConnectionsFolderItem))
        return {};
    if (!item.starts_with(kShellItemMark)) return {};
    item.remove_prefix(kShellItemMark.size());
    if (item.size() < 2 || item.front() != u'{' || item.back() != u'}') return {};
    return std::u16string(item);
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
