#pragma once
// Shell requests: open a file, folder item or program through the shell (ShellExecuteW), without
// waiting for it and without looking at its result.
#include <string>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

// One shell request as the program makes it. An empty verb asks for the item's default action;
// empty parameters or directory are passed as none.
struct TShellRequest {
    WindowHandle Owner = 0;
    std::u16string Verb;
    std::u16string File;
    std::u16string Parameters;
    std::u16string Directory;
    int Show = sw::kShowNormal;
    friend bool operator==(const TShellRequest&, const TShellRequest&) = default;
};

class IShell {
public:
    virtual ~IShell() = default;
    // Hands the request to the shell; failures are the shell's and are not reported.
    virtual void Execute(const TShellRequest& request) = 0;
    // The system folder ("...\System32") without a trailing delimiter; empty when it cannot be read.
    virtual std::u16string SystemFolder() = 0;
};

inline IShell& Shell() { return Service<IShell>::Get(); }

}  // namespace pv
