#pragma once
// Message boxes on Linux, until desktop notifications show them: one line on standard error.
#include <cstdint>
#include <string>
#include <string_view>

namespace pv::linuxsys {

// "pulsivo: <caption>: <text>\n" in UTF-8: line breaks become spaces, control characters go.
std::string MessageLine(std::u16string_view caption, std::u16string_view text);

// The button a box of these flags has by default (its type and default-button bits), as the
// number of that button (1 = OK, 6 = Yes, ...).
int DefaultAnswer(std::uint32_t flags) noexcept;

}  // namespace pv::linuxsys
