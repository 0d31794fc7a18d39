#pragma once
// The shell in memory: every request is recorded, nothing is started.
#include <string>
#include <vector>

#include "platform/shell.h"

namespace pv::fake {

class FakeShellExecute : public IShell {
public:
    void Execute(const TShellRequest& request) override { requests.push_back(request); }
    std::u16string SystemFolder() override { return systemFolder; }

    std::vector<TShellRequest> requests;
    std::u16string systemFolder = u"C:\\Windows\\system32";
};

FakeShellExecute& ShellRequests();
void ResetShellFake();

}  // namespace pv::fake
