#pragma once
// The log-on start: a value under the current user's Run key, or the entry of a system that keeps
// it elsewhere (IUserRegistry::KeepsLogonStartElsewhere).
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

}  // namespace pv
