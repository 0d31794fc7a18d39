#pragma once
// How the Linux shell service starts programs and opens links, replaceable so that tests (and the
// program's own end-to-end runs) can record what would be started instead of starting it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::linuxsys {

// Starts a program by argument vector (argv[0] a full path), without a shell and without waiting;
// false when it could not be started.
using TLauncher = std::function<bool(const std::vector<std::string>& argv)>;
// Opens a web or mail link with the user's default handler; false when it could not be opened.
using TUriOpener = std::function<bool(const std::string& uri)>;

// The name of the interface whose key (in the program's text form, "{...}") is given; empty when
// no link has that key.
using TLinkNameLookup = std::function<std::string(std::u16string_view key)>;

// Replace the default (GLib's spawn, GIO's default handler, a read of the system's link table); an
// empty function restores it.
void SetLauncher(TLauncher launcher);
void SetUriOpener(TUriOpener opener);
void SetLinkNameLookup(TLinkNameLookup lookup);

// How long NetworkManager may take per call when the editor is to open an interface's connection.
inline constexpr int kConnectionQueryTimeoutMs = 300;

// The network settings tool of a desktop: the program and its arguments, and the Debian package
// that brings the program.
struct TNetworkTool {
    std::vector<std::string> Argv;
    std::string Package;
    friend bool operator==(const TNetworkTool&, const TNetworkTool&) = default;
};

// The tool for the running desktop, from XDG_CURRENT_DESKTOP's colon-separated names (the first
// one known wins; case does not matter); NetworkManager's own editor for every other desktop.
TNetworkTool NetworkToolFor(std::string_view currentDesktops);

// The interface key a network shortcut ends with (an adapter's item in the shell's network
// connections folder: "...\\::{7007ACC7-...}\\::{key}"), braces included; empty when the shortcut
// names no adapter.
std::u16string ShortcutInterfaceKey(std::u16string_view file);

// Whether the text is an http, https or mailto link (the scheme in any case).
bool IsWebOrMailLink(std::u16string_view file);

}  // namespace pv::linuxsys
