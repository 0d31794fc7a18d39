#pragma once
// Modal message boxes.
#include <cstdint>
#include <string>

#include "platform/service.h"
#include "platform/types.h"

namespace pv {

namespace mb {
inline constexpr std::uint32_t kOk = 0x00;
inline constexpr std::uint32_t kIconError = 0x10;
inline constexpr std::uint32_t kIconWarning = 0x30;
inline constexpr std::uint32_t kIconInformation = 0x40;
}  // namespace mb

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                     std::uint32_t flags) = 0;
};

inline IMessageBox& MessageBoxes() { return Service<IMessageBox>::Get(); }

}  // namespace pv
