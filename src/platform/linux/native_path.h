#pragma once
// Paths between the program's form and the system's. The program spells paths in UTF-16 with
// either delimiter and writes '\'; the system takes bytes, UTF-8 by convention, with '/'. Every
// '\' becomes '/', so a Linux file name that holds a '\' cannot be named by the program: such
// names are left out of listings rather than shown under a name that means another file.
#include <optional>
#include <string>
#include <string_view>

namespace pv::linuxsys {

// The system's path for a program path; none when the text cannot name a file: an unpaired
// surrogate or a NUL (either would make the call reach a file other than the one meant).
std::optional<std::string> NativePath(std::u16string_view path);

// The program's text for a system path; none when the bytes are not valid UTF-8, hold a NUL, or
// hold a '\' (which the program would read as a delimiter).
std::optional<std::u16string> ProgramPath(std::string_view path);

// Text of the system's error number, for the messages the units show.
std::u16string ErrorText(int error);

}  // namespace pv::linuxsys
