/*
 * Reads and sets the user's log-on start. When the registry service keeps that entry elsewhere,
 * both operations defer to it; otherwise they work on the Run value through a key that TRunKey
 * opens and closes. Every exception is caught here, so reading gives false and writing stops
 * silently.
 */
#include "settings/autostart.h"

#include "platform/application.h"
#include "platform/user_registry.h"

namespace pv {

namespace {

constexpr char16_t kTrayArgument[] = u"/tray";

// Closes a key on every path.
class TRunKey {
public:
    // OpenKey gives 0 on failure; callers test Get() before using the key.
    explicit TRunKey(bool create) : Key_(UserRegistry().OpenKey(kRunKeyPath, create)) {}
    ~TRunKey() noexcept {
        if (Key_ != 0) UserRegistry().CloseKey(Key_);
    }
    TRunKey(const TRunKey&) = delete;
    TRunKey& operator=(const TRunKey&) = delete;
    RegKeyHandle Get() const { return Key_; }

private:
    RegKeyHandle Key_;
};

}  // namespace

// For an executable path such as C:\A B\p.exe the result is "C:\A B\p.exe" /tray; the quotes keep
// a path with blanks as one argument.
std::u16string AutostartCommand() { return u"\"" + App().ExePath() + u"\" " + kTrayArgument; }

bool IsAutostartSet() {
    try {
        if (UserRegistry().KeepsLogonStartElsewhere()) return UserRegistry().LogonStartExists();
        TRunKey key(false);
        return key.Get() != 0 && UserRegistry().ValueExists(key.Get(), kRunValueName);
    } catch (...) {
        return false;
    }
}

void SetAutostart(bool enable) {
    try {
        if (UserRegistry().KeepsLogonStartElsewhere()) {
            UserRegistry().SetLogonStart(enable);
            return;
        }
        TRunKey key(true);
        if (key.Get() == 0) return;
        IUserRegistry& reg = UserRegistry();
        // An existing value is removed first, so disabling needs only this step and enabling
        // writes it anew.
        if (reg.ValueExists(key.Get(), kRunValueName)) reg.DeleteValue(key.Get(), kRunValueName);
        if (enable) reg.WriteString(key.Get(), kRunValueName, AutostartCommand());
    } catch (...) {
        // The option keeps the user's choice; the registry stays as far as it got.
    }
}

}  // namespace pv
