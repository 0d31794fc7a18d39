#pragma once
// The Windows application object: the hidden owner window with the title, the executable's path
// and the command line.
#include <windows.h>

#include "platform/application.h"

namespace pv::win32 {

class Win32Application : public IApplication {
public:
    std::u16string Title() const override { return Title_; }
    void SetTitle(const std::u16string& title) override;
    WindowHandle OwnerWindow() const override;
    std::u16string ExePath() const override;
    std::vector<std::u16string> Arguments() const override;

    // Creates the hidden owner window; called once at start-up on the main thread.
    void CreateOwnerWindow();
    void DestroyOwnerWindow() noexcept;

private:
    std::u16string Title_ = kDefaultTitle;
    HWND Owner_ = nullptr;
};

Win32Application& TheApplication();

}  // namespace pv::win32
