#pragma once
// PNG files from the program's pictures, for the places where a desktop takes a picture as a file's
// bytes (menu items' icon-data).
#include <cstdint>
#include <vector>

#include "platform/linux/panel_icon.h"

namespace pv::linuxsys {

// The picture as an 8-bit RGBA PNG file (straight alpha, no interlacing); empty when the picture is
// not valid (see sni::IsValidPicture).
std::vector<std::uint8_t> EncodePng(const sni::TPicture& picture);

}  // namespace pv::linuxsys
