#pragma once
// The Linux application object's inputs, given by the composition at start-up (main thread).
#include <string>
#include <vector>

#include "platform/types.h"

namespace pv::linuxsys {

// Keeps the command line (argv[0], the program path, is left out). Arguments that are not valid
// UTF-8 keep their valid parts; each byte that belongs to no valid sequence reads as U+FFFD.
void SetArguments(int argc, char** argv);
// Keeps the program's own arguments as read from a command line of Linux's habits (e.g. "/tray"
// for "--tray").
void SetProgramArguments(std::vector<std::u16string> arguments);
// The window the program's shell requests and menus belong to (0 while there is none).
void SetOwnerWindow(WindowHandle window);

// The text of one argument as the program reads it.
std::u16string ArgumentText(const char* argument);

}  // namespace pv::linuxsys
