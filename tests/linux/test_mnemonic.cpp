// Captions with the program's '&' marks as GTK's '_' mnemonics, and as they read on screen.
#include <gtest/gtest.h>

#include <string>

#include "linuxwindow/mnemonic.h"

namespace pv::linuxwindow {
namespace {

struct TMnemonicCase {
    std::u16string Caption;
    std::string Gtk;
    std::string Plain;
};

// Each '&' marks the next letter and becomes '_' for GTK, "&&" is a literal '&', and a lone
// trailing '&' is dropped. Every literal '_' is doubled so GTK shows it rather than taking it as a
// mark. So "&_under" gives "__under", an underscore with no mnemonic.
TEST(MnemonicTest, MarksBecomeGtksAndUnderscoresStayLiteral) {
    const TMnemonicCase cases[] = {
        {u"", "", ""},
        {u"Cancel", "Cancel", "Cancel"},
        {u"&OK", "_OK", "OK"},
        {u"E&xit", "E_xit", "Exit"},
        {u"Save && quit", "Save & quit", "Save & quit"},
        {u"&&&Both", "&_Both", "&Both"},
        {u"eth_0 (usb_lan)", "eth__0 (usb__lan)", "eth_0 (usb_lan)"},
        {u"&_under", "__under", "_under"},
        {u"Trailing&", "Trailing", "Trailing"},
        {u"Two &marks &here", "Two _marks _here", "Two marks here"},
        {u"&\u00c4nderungen \u00fcbernehmen", "_\u00c4nderungen \u00fcbernehmen", "\u00c4nderungen \u00fcbernehmen"},
    };
    for (const TMnemonicCase& c : cases) {
        // Each expected string is streamed so that a failure names its case.
        EXPECT_EQ(GtkMnemonic(c.Caption), c.Gtk) << c.Gtk;
        EXPECT_EQ(PlainCaption(c.Caption), c.Plain) << c.Plain;
    }
}

}  // namespace
}  // namespace pv::linuxwindow
