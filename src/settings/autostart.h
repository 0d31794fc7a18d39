#pragma once
// The log-on start (a value under the current user's Run key) and the web link, opened on a
// worker thread of its own.
#include <string>

namespace pv {

inline constexpr char16_t kRunKeyPath[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kRunValueName[] = u"Pulsivo";

// The data of the Run value: the quoted path of the running executable, a blank and "/tray".
std::u16string AutostartCommand();
// Whether the Run value exists; any failure gives false.
bool IsAutostartSet();
// Writes the value anew (enable) or removes it; the key is created when missing. Failures are silent.
void SetAutostart(bool enable);

// Opens a link with the shell on a new thread and returns at once.
void OpenLink(const std::u16string& url);

// What the link thread does: the verb and file of its shell request for a link.
struct TLinkRequest {
    std::u16string Verb;
    std::u16string File;
};
TLinkRequest LinkRequestFor(const std::u16string& url);

}  // namespace pv
