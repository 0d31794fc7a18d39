#include "linuxwindow/mnemonic.h"

#include "platform/utf.h"

namespace pv::linuxwindow {

namespace {

// Walks the caption's marks: `marked` gets the letter after a single '&', `literal` every other
// character ('&' of "&&" among them).
template <typename TMarked, typename TLiteral>
void WalkMarks(const std::u16string& caption, TMarked marked, TLiteral literal) {
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char16_t c = caption[i];
        if (c != u'&') {
            literal(c);
            continue;
        }
        if (i + 1 == caption.size()) break;  // a trailing mark
        ++i;
        if (caption[i] == u'&') literal(u'&');
        else marked(caption[i]);
    }
}

}  // namespace

std::string GtkMnemonic(const std::u16string& caption) {
    std::u16string out;
    out.reserve(caption.size() + 2);
    WalkMarks(
        caption,
        [&out](char16_t c) {
            // GTK has no mark for the underscore itself: it stays a literal one.
            out += c == u'_' ? u"__" : std::u16string{u'_', c};
        },
        [&out](char16_t c) {
            if (c == u'_') out += u'_';
            out += c;
        });
    return Utf16ToUtf8(out);
}

std::string PlainCaption(const std::u16string& caption) {
    std::u16string out;
    out.reserve(caption.size());
    const auto keep = [&out](char16_t c) { out += c; };
    WalkMarks(caption, keep, keep);
    return Utf16ToUtf8(out);
}

}  // namespace pv::linuxwindow
