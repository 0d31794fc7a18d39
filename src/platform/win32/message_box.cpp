#include <windows.h>

#include "platform/message_box.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

class Win32MessageBox : public IMessageBox {
public:
    int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
             std::uint32_t flags) override {
        return ::MessageBoxW(reinterpret_cast<HWND>(owner), W(text), W(caption), flags);
    }
};

}  // namespace
}  // namespace win32

template <> IMessageBox& DefaultService<IMessageBox>() {
    static win32::Win32MessageBox s;
    return s;
}

}  // namespace pv
