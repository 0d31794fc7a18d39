#pragma once
// The text conversions of the Linux locale service (shared with its tests).
#include <string>
#include <string_view>

namespace pv::linuxsys {

// Bytes of Windows-1252, the language file's legacy encoding, as UTF-16. The five bytes the code
// page leaves undefined become the C1 controls of the same value, as Windows decodes them.
std::u16string DecodeWindows1252(std::string_view bytes);

// A separator as the locale's character set writes it, in UTF-16; empty when it cannot be decoded.
std::u16string DecodeLocaleText(const char* text, const char* charset);

}  // namespace pv::linuxsys
