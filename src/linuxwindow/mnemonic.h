#pragma once
// Captions with the program's mnemonic marks ('&' before the key letter, "&&" for a literal '&')
// as GTK writes them ('_' before the key letter, "__" for a literal '_').
#include <string>

namespace pv::linuxwindow {

// The caption in UTF-8 for a GTK widget that reads mnemonics. A '&' at the very end marks nothing
// and is dropped, as the Windows controls draw it.
std::string GtkMnemonic(const std::u16string& caption);

// The caption in UTF-8 without any mark, as it reads on screen.
std::string PlainCaption(const std::u16string& caption);

}  // namespace pv::linuxwindow
