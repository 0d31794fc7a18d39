#pragma once
// The numbers the shell knows the program's tray icons by. They stay the same from one start to
// the next, so that the shell remembers where the user put each icon.
#include <cstdint>
#include <string_view>

namespace pv {

// The all-interfaces icon's number; the interfaces' icons never take it (nor 0).
inline constexpr std::uint16_t kAllIntfsIconId = 1;

// An interface's preferred icon number: a 16-bit hash of its key (FNV-1a over the key's UTF-16
// units, low byte first, folded to 16 bits). Never 0 or kAllIntfsIconId. When two keys meet on
// one number, the one that sorts later takes the next free number.
constexpr std::uint16_t IconIdOfKey(std::u16string_view key) {
    std::uint32_t h = 0x811C9DC5u;
    for (const char16_t unit : key) {
        h = (h ^ (unit & 0xFFu)) * 0x01000193u;
        h = (h ^ (static_cast<std::uint32_t>(unit) >> 8)) * 0x01000193u;
    }
    std::uint16_t id = static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
    if (id <= kAllIntfsIconId) id = static_cast<std::uint16_t>(id + kAllIntfsIconId + 1);
    return id;
}

}  // namespace pv
