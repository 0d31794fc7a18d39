#pragma once
// A small open-addressing hash map keyed by interface GUIDs: the lookups of the sampling pass, one
// probe sequence in one flat array, no text formatted or hashed per row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "netmon/interface_table.h"

namespace pv {

// The GUID of a key in the registry form with upper-case hexadecimal digits ("{XXXXXXXX-XXXX-...}",
// exactly what GuidToString makes); none for any other text. Two such keys are equal exactly when
// their GUIDs are.
std::optional<TGuid> GuidFromKey(std::u16string_view key);

template <class V>
class TGuidMap {
public:
    V* Find(const TGuid& key) {
        if (Size_ == 0) return nullptr;
        for (std::size_t i = Hash(key) & Mask_;; i = (i + 1) & Mask_) {
            Slot& s = Slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    const V* Find(const TGuid& key) const { return const_cast<TGuidMap*>(this)->Find(key); }
    // Adds the key with the value unless it is there already; returns the value held and whether
    // it was added.
    std::pair<V*, bool> Insert(const TGuid& key, const V& value) {
        if ((Size_ + 1) * 2 > Slots_.size()) Grow();
        for (std::size_t i = Hash(key) & Mask_;; i = (i + 1) & Mask_) {
            Slot& s = Slots_[i];
            if (!s.used) {
                s.used = true;
                s.key = key;
                s.value = value;
                ++Size_;
                return {&s.value, true};
            }
            if (s.key == key) return {&s.value, false};
        }
    }
    void Clear() {
        if (Size_ == 0) return;
        for (Slot& s : Slots_) s.used = false;
        Size_ = 0;
    }
    std::size_t Size() const { return Size_; }
    template <class F>
    void ForEach(F f) const {
        for (const Slot& s : Slots_)
            if (s.used) f(s.key, s.value);
    }

private:
    struct Slot {
        TGuid key;
        bool used = false;
        V value{};
    };
    static std::size_t Hash(const TGuid& g) {
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        std::memcpy(&lo, g.Data4.data(), 8);
        hi = (static_cast<std::uint64_t>(g.Data1) << 32) | (static_cast<std::uint64_t>(g.Data2) << 16) | g.Data3;
        std::uint64_t x = lo ^ (hi * 0x9E3779B97F4A7C15ull);
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return static_cast<std::size_t>(x);
    }
    void Grow() {
        std::vector<Slot> old = std::move(Slots_);
        Slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        Mask_ = Slots_.size() - 1;
        Size_ = 0;
        for (const Slot& s : old)
            if (s.used) Insert(s.key, s.value);
    }

    std::vector<Slot> Slots_;
    std::size_t Mask_ = 0;
    std::size_t Size_ = 0;
};

}  // namespace pv
