#pragma once
// The application object: its title, its hidden owner window and its own executable.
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
};

inline IApplication& App() { return Service<IApplication>::Get(); }

inline constexpr char16_t kDefaultTitle[] = u"Pulsivo";

}  // namespace pv
