#pragma once
// The numbers the shell knows the program's tray icons by. They stay the same from one start to
// the next, so that the shell remembers where the user put each icon.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The all-interfaces icon's number; the interfaces' icons never take it (nor 0).
inline constexpr std::uint16_t kAllIntfsIconId = 1;

// A 16-bit hash of a key: FNV-1a over the key's UTF-16 units, low byte first, folded to 16 bits.
constexpr std::uint16_t KeyHash16(std::u16string_view key) {
    std::uint32_t h = 0x811C9DC5u;
    for (const char16_t unit : key) {
        h = (h ^ (unit & 0xFFu)) * 0x01000193u;
        h = (h ^ (static_cast<std::uint32_t>(unit) >> 8)) * 0x01000193u;
    }
    return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

// An interface's preferred icon number: its key's hash, moved past 0 and kAllIntfsIconId.
constexpr std::uint16_t IconIdOfKey(std::u16string_view key) {
    std::uint16_t id = KeyHash16(key);
    if (id <= kAllIntfsIconId) id = static_cast<std::uint16_t>(id + kAllIntfsIconId + 1);
    return id;
}

// The numbers of a set of keys, settled so that a key's number depends on the set alone and not on
// the order in which the keys came: in key order, each key takes its preferred number, or else the
// next one after it (past 65 535 comes 2) that no key before it took.
class TIconNumbers {
public:
    // The numbers every key can have at most: all 16-bit numbers but 0 and kAllIntfsIconId.
    static constexpr std::size_t kCapacity = 0x10000 - 2;

    // `keys` sorted and without repeats, the all-interfaces key not among them. Keys past the
    // capacity get no number.
    explicit TIconNumbers(std::span<const std::u16string> keys);
    // The number of the key at that position of `keys`; 0 when it got none.
    std::uint16_t At(std::size_t index) const { return Ids_[index]; }
    // Takes the first number from `from` on that nobody has; 0 when none is left.
    std::uint16_t TakeFree(std::uint16_t from);

private:
    std::vector<bool> Taken_;
    std::vector<std::uint16_t> Ids_;
    std::size_t Free_ = kCapacity;
};

}  // namespace pv
