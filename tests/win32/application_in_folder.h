#pragma once
// The running program as an executable in a folder of the test's choosing: the real file system
// decides what is there, only the executable's path is given.
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"

namespace pv::test {

class ApplicationInFolder : public IApplication {
public:
    explicit ApplicationInFolder(std::u16string exe) : Exe_(std::move(exe)) {}
    std::u16string Title() const override { return kDefaultTitle; }
    void SetTitle(const std::u16string&) override {}
    WindowHandle OwnerWindow() const override { return 0; }
    std::u16string ExePath() const override { return Exe_; }
    std::vector<std::u16string> Arguments() const override { return {}; }

private:
    std::u16string Exe_;
};

}  // namespace pv::test
