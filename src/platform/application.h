#pragma once
// The application object: its title, its hidden owner window, its own executable and its folders.
#include <string>
#include <vector>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

class IApplication {
public:
    virtual ~IApplication() = default;
    // The title, shown as the owner window's caption and as the tip of a new tray icon.
    virtual std::u16string Title() const = 0;
    virtual void SetTitle(const std::u16string& title) = 0;
    // The hidden window that owns shell requests and tray menus, and is brought to the foreground.
    virtual WindowHandle OwnerWindow() const = 0;
    // Full path of the running executable.
    virtual std::u16string ExePath() const = 0;
    // The command-line arguments, without the program path.
    virtual std::vector<std::u16string> Arguments() const = 0;
    // The folder that holds the program's shipped data (the icon sets, the language file) where
    // the system keeps it apart from the executable; empty text: the executable's own folder.
    virtual std::u16string ProgramDataFolder() const { return {}; }
    // The folder of the user's settings files where the system has a convention of its own for
    // it; empty text: "Pulsivo" in the local application data folder.
    virtual std::u16string UserSettingsFolder() const { return {}; }
};

inline IApplication& App() { return Service<IApplication>::Get(); }

inline constexpr char16_t kDefaultTitle[] = u"Pulsivo";

}  // namespace pv
