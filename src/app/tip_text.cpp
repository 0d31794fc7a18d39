/*
 * Fits a tray tip into a character limit. JoinTip drops figure lines from the end until the name
 * keeps min(its length, kMinTipNameLength) characters, then shortens the name into the room left;
 * FiguresFit runs the same test for callers. ShortenName keeps the name's head and tail around one
 * ellipsis without splitting a surrogate pair.
 */
#include "app/tip_text.h"

#include <algorithm>

namespace pv {

namespace {

constexpr std::size_t kLineBreakLength = std::char_traits<char16_t>::length(kTipLineBreak);

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Room the figure lines take: each line and the break before it.
std::size_t FiguresLength(const std::vector<std::u16string>& figures, std::size_t count) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) n += kLineBreakLength + figures[i].size();
    return n;
}

std::size_t WantedNameRoom(std::size_t nameLength) { return std::min(nameLength, kMinTipNameLength); }

}  // namespace

std::u16string ShortenName(std::u16string_view name, std::size_t length) {
    if (name.size() <= length) return std::u16string(name);
    if (length == 0) return {};
    // For length 7 the head is 3 and the tail 3, and the mark makes 7.
    std::size_t head = length / 2;  // the mark takes one of the characters
    std::size_t tail = length - 1 - head;
    if (head > 0 && IsHighSurrogate(name[head - 1])) {  // the pair goes, its place to the end
        --head;
        ++tail;
    }
    // A tail that would start on a low surrogate drops it, so the result can be one shorter than
    // length.
    if (tail > 0 && IsLowSurrogate(name[name.size() - tail])) --tail;
    std::u16string text(name.substr(0, head));
    text += kEllipsis;
    text += name.substr(name.size() - tail);
    return text;
}

bool FiguresFit(std::size_t nameLength, const std::vector<std::u16string>& figures, std::size_t limit) {
    return WantedNameRoom(nameLength) + FiguresLength(figures, figures.size()) <= limit;
}

std::u16string JoinTip(std::u16string_view name, const std::vector<std::u16string>& figures, std::size_t limit) {
    std::size_t count = figures.size();
    while (count > 0 && WantedNameRoom(name.size()) + FiguresLength(figures, count) > limit) --count;
    const std::size_t used = FiguresLength(figures, count);
    std::u16string tip = ShortenName(name, used < limit ? limit - used : 0);
    for (std::size_t i = 0; i < count; ++i) {
        tip += kTipLineBreak;
        tip += figures[i];
    }
    return tip;
}

}  // namespace pv
