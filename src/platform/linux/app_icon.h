#pragma once
// The program's own icon, built into the executable from its Windows icon file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/linux/icon_store.h"

namespace pv::linuxsys {

// The icon file's bytes (generated into the build from the program's .ico).
std::span<const std::uint8_t> AppIconFile();

// The 32-bit pictures of an icon file, smallest first, of the sizes min..max pixels; pictures of
// other depths or stored as PNG, and entries that do not fit in the file, are left out.
TPictures IconFilePictures(std::span<const std::uint8_t> file, int minSize, int maxSize);

}  // namespace pv::linuxsys
