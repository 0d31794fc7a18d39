#pragma once
// Modal message boxes.
#include <cstdint>
#include <string>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

namespace mb {
inline constexpr std::uint32_t MB_OK = 0x00;
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONWARNING = 0x30;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
}  // namespace mb

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                     std::uint32_t flags) = 0;
};

inline IMessageBox& MessageBoxes() { return Service<IMessageBox>::Get(); }

}  // namespace pv
