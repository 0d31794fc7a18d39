#include "settings/autostart.h"

#include "platform/application.h"
#include "platform/shell.h"
#include "platform/threads.h"
#include "platform/user_registry.h"
#include "settings/paths_and_text.h"

namespace pv {

namespace {

constexpr char16_t kTrayArgument[] = u"/tray";

// Closes a key on every path.
class TRunKey {
public:
    explicit TRunKey(bool create) : key_(UserRegistry().OpenKey(kRunKeyPath, create)) {}
    ~TRunKey() noexcept {
        if (key_ != 0) UserRegistry().CloseKey(key_);
    }
    TRunKey(const TRunKey&) = delete;
    TRunKey& operator=(const TRunKey&) = delete;
    RegKeyHandle Get() const { return key_; }

private:
    RegKeyHandle key_;
};

}  // namespace

std::u16string AutostartCommand() { return u"\"" + App().ExePath() + u"\" " + kTrayArgument; }

bool IsAutostartSet() {
    try {
        TRunKey key(false);
        return key.Get() != 0 && UserRegistry().ValueExists(key.Get(), kRunValueName);
    } catch (...) {
        return false;
    }
}

void SetAutostart(bool enable) {
    try {
        TRunKey key(true);
        if (key.Get() == 0) return;
        IUserRegistry& reg = UserRegistry();
        if (reg.ValueExists(key.Get(), kRunValueName)) reg.DeleteValue(key.Get(), kRunValueName);
        if (enable) reg.WriteString(key.Get(), kRunValueName, AutostartCommand());
    } catch (...) {
        // The option keeps the user's choice; the registry stays as far as it got.
    }
}

TLinkRequest LinkRequestFor(const std::u16string& url) {
    TLinkRequest r{u"open", url};
    if (LowerCaseText(url).rfind(u"file://", 0) == 0) {
        r.Verb.clear();  // the file's default action
    } else if (url.rfind(u"mailto:", 0) != 0 && url.find(u"://") == std::u16string::npos) {
        r.File = u"http://" + url;
    }
    return r;
}

void OpenLink(const std::u16string& url) {
    // The case mapping runs here, on the main thread; the thread only makes the request.
    const TLinkRequest link = LinkRequestFor(url);
    Threads().StartDetached([link] {
        TShellRequest request;
        request.Verb = link.Verb;
        request.File = link.File;
        request.Show = sw::kShow;
        Shell().Execute(request);
    });
}

}  // namespace pv
